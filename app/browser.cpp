// Start-up and the main loop: the main menu, then a database's choice menu
// and record view, or the reference document, and back, until Quit.
#include "app/browser.h"

#include <vector>

#include "app/database_files.h"
#include "app/name_lists.h"
#include "app/record_view.h"
#include "kit/screen_kit.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "ui/choice_menu.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "ui/text_viewer.h"

std::string PluginDirectory;

const char* const kRefusalMessage = "Sorry... you can't run this from the command line.";

namespace {

const char* const kTitle = "VLX 7 - Database Browser 1.0";
const char* const kMenuQuestion = "       Which database do you wish to browse ?       ";
const char* const kCapacitiesFile = "data\\vlx.inf";
constexpr int kDatabaseCount = 6;
// Three numbers: a small buffer does.
constexpr size_t kCapacitiesBuffer = 512;
constexpr int kReferenceButton = 7;

const std::vector<std::string> MainMenuButtons = {
    "",
    "&Wrestler Database",
    "&Move Database",
    "M&anager Database",
    "&Dive Database",
    "~&Gimmick Match Database",
    "&Foreign Object Database",
    "~&Plugin Programmer's Reference",
    "~&Quit",
};

void WriteTitleLine() {
  std::string title = kTitle;
  Locate(25, 1);
  SetColour(kBrightWhite, kRed);
  int start = 41 - static_cast<int>(title.size()) / 2;
  WriteText(Blanks(start - 1) + title, false);
  WriteText(Blanks(kScreenColumns - (start - 1) - static_cast<int>(title.size())), false);
  SetColour(kYellow, kBlue);
  Locate(1, 1);
}

void ReadRecordCapacities() {
  TextFile file = OpenTextInput(kCapacitiesFile, kCapacitiesBuffer);
  for (int32_t& capacity : RecordCapacities) capacity = ToInt32(ReadTextNumber(file));
  CloseTextFile(file);
}

// The record number that a browse of database d chose, 0 for none.
int32_t ChooseRecord(int32_t database) {
  RecordListSet& list = DatabaseListSet(database);
  int32_t row = RunChoiceMenu(list.RecordNameList, list.capacity, list.capacity + 1);
  return RecordForRow(database, row);
}

void ShowRecord(int32_t database, int32_t record) {
  std::string layout = PluginDirectory + "\\" + DatabaseTable(database).key + ".fex";
  BuildRecordText(layout, "data\\", record);
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

bool PluginDirectoryFromTail(const std::string& tail, std::string& pluginDirectory) {
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::string rest = tail.substr(start);
  int32_t blank = FindText(1, rest, " ");
  if (blank == 0) return false;
  pluginDirectory = rest.substr(0, static_cast<size_t>(blank - 1));
  return true;
}

void PrepareBrowser(const std::string& pluginDirectory) {
  PluginDirectory = pluginDirectory;
  ReadRecordCapacities();
  StartLoadingDatabaseLists();
}

void StartBrowser() {
  SetColour(kYellow, kBlue);
  MousePresent = IsMousePresent();
  PlaceButton(0, 0, "", "", 1, 1);
  ClearScreen();
  WriteTitleLine();
  FinishLoadingDatabaseLists();
}

void RunMainLoop() {
  for (;;) {
    // Only here does a typed Latin-1 letter mean nothing, so only here may
    // it be a terminal's eighth-bit Alt.
    SetEighthBitAlt(true);
    std::string hot = RunButtonDialog(1, kMenuQuestion, 8, MainMenuButtons, 1);
    SetEighthBitAlt(false);
    if (hot == "q") {
      SetColour(kLightGrey, kBlack);
      ClearScreen();
      ShowScreen();
      return;
    }
    int32_t chosen = LastChosenButton;
    int32_t record = 0;
    if (chosen >= 1 && chosen <= kDatabaseCount) {
      record = ChooseRecord(chosen);
    } else if (chosen == kReferenceButton) {
      ViewTextFile(PluginDirectory + "\\plugins.doc", 1, 24, "");
    }
    if (record > 0) ShowRecord(chosen, record);
  }
}

void RunBrowser() {
  StartBrowser();
  RunMainLoop();
}
