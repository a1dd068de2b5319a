// Start-up and the main loop: the main menu, then a database's choice menu
// and record view, or the reference document, and back, until Quit.
#include "app/browser.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/database_files.h"
#include "app/layout_script.h"
#include "app/name_lists.h"
#include "app/record_view.h"
#include "kit/additions.h"
#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/one_based.h"
#include "kit/screen_kit.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "ui/choice_menu.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "ui/text_viewer.h"

const char* const kRefusalMessage = "Sorry... you can't run this from the command line.";

namespace {

// The directory of the layout files and the reference document.
std::string PluginDirectory;

const char* const kTitle = "VLX 7 - Database Browser 1.0";
const char* const kMenuQuestion = "       Which database do you wish to browse ?       ";
const char* const kCapacitiesFile = "data\\vlx.inf";
// Started outside a game directory, the browser first misses the capacities
// file; the report then says how it is meant to be started.
const char* const kWhereToRun =
    "vlxbrowse runs in the game directory, with the plugin directory as its first word, "
    "for example: cd GAME && vlxbrowse plugins 1";
constexpr int kDatabaseCount = 6;
// Three numbers: a small buffer does.
constexpr size_t kCapacitiesBuffer = 512;
constexpr int kReferenceButton = 7;
// Esc and Backspace leave a record for its list (an addition).
const char* const kBackToListKeys = "\x1b\x08";
const char* const kMenuHelp =
    "W, M, A, D, G, F   a database's list of names|"
    "P                  the plugin programmer's reference|"
    "Q                  quit|"
    "(also with Alt, or a click on the button)|"
    "Tab, Cursor keys   the next, previous button|"
    "Home, End          the first, last button|"
    "Enter              the button in light grey|"
    "Ctrl+L (*)         repaint the screen|"
    "F1 (*)             this help||"
    "(*) added; VLXBROWSE_CLASSIC=1 turns them off.";

const OneBasedVector<std::string> MainMenuButtons = {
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

// The report that opening the missing file would give (53, or 76 without
// the data directory), with the line on where the browser runs added.
[[noreturn]] void CapacitiesFileMissing(int error, const std::string& hostPath) {
  std::string whatFailed =
      std::string("cannot open ") + kCapacitiesFile + ": " + std::strerror(error);
  FatalErrorReport(ErrorCodeForErrno(error, hostPath), whatFailed + "\n" + kWhereToRun);
}

// The capacity after `read` others, where the file ends before it: its line
// ends are the likely reason (a game unpacked for Linux), said with the fix,
// or else numbers run together or missing.
double ReadCapacity(TextFile& file, int read) {
  if (AtTextEnd(file)) {
    const LayoutBytes bytes = ReadLayoutBytes(kCapacitiesFile);
    std::string cause = LineEndFault(bytes, kCapacitiesFile);
    if (cause.empty()) {
      cause = "it ends after " + std::to_string(read) +
              " of its three numbers, the list sizes of wrestlers, moves and managers, which "
              "go one a line or with commas between";
      if (bytes.bytes.find('\t') != std::string::npos)
        cause += "; a TAB between two numbers joins them into one";
    }
    FatalErrorReport(kInputPastEnd, std::string(kCapacitiesFile) + ": " + cause);
  }
  return ReadTextNumber(file);
}

void ReadRecordCapacities() {
  // A path that cannot be looked at for another reason is opened, and opening says why.
  if (int error = DosPathMissing(kCapacitiesFile); error != 0) {
    CapacitiesFileMissing(error, HostPath(kCapacitiesFile));
  }
  TextFile file = OpenTextInput(kCapacitiesFile, kCapacitiesBuffer);
  std::array<int32_t, 3> capacities{};
  for (int read = 0; read < 3; ++read)
    capacities[static_cast<size_t>(read)] = ToInt32(ReadCapacity(file, read), kCapacitiesFile);
  CloseTextFile(file);
  SetRecordCapacities(capacities);
}

// Returns the key that closed the record's viewer.
std::string ShowRecord(int32_t database, int32_t record) {
  std::string layout = PluginDirectory + "\\" + DatabaseTable(database).key + ".fex";
  return BuildRecordText(layout, "data\\", record, AdditionsOn() ? kBackToListKeys : "");
}

// A browse of database d: its list opens on Cancel; a record left with
// Esc or Backspace reopens the list on the view it was chosen from, with
// the search string it had.
void BrowseDatabase(int32_t database) {
  RecordListSet& list = DatabaseListSet(database);
  int32_t initialRow = list.capacity + 1;
  PickListPlace place;
  for (;;) {
    int32_t row = RunChoiceMenu(list.RecordNameList, list.capacity, initialRow, place);
    int32_t record = RecordForRow(database, row);
    if (record <= 0) return;
    if (ShowRecord(database, record) == "q") return;
    initialRow = row;
  }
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
  SetMousePresent(IsMousePresent());
  ClearButtonTable({.centreSingleButtons = true, .spreadButtons = true});
  ClearScreen();
  WriteTitleLine();
  FinishLoadingDatabaseLists();
}

void RunMainLoop() {
  for (;;) {
    SetDialogHelpText(AdditionsOn() ? kMenuHelp : "");
    // Only here does a typed Latin-1 letter mean nothing, so only here may
    // it be a terminal's eighth-bit Alt.
    SetEighthBitAlt(true);
    std::string hot = RunButtonDialog(1, kMenuQuestion, 8, MainMenuButtons, 1);
    SetEighthBitAlt(false);
    SetDialogHelpText("");
    if (hot == "q") {
      SetColour(kLightGrey, kBlack);
      ClearScreen();
      ShowScreen();
      return;
    }
    int32_t chosen = Dialogs().LastChosenButton;
    if (chosen >= 1 && chosen <= kDatabaseCount) {
      BrowseDatabase(chosen);
    } else if (chosen == kReferenceButton) {
      ViewTextFile(PluginDirectory + "\\plugins.doc", 1, 24, "");
    }
  }
}

void RunBrowser() {
  StartBrowser();
  RunMainLoop();
}
