// The program entry: the command tail is checked before the terminal is
// touched; every fatal error is reported here, after the terminal is given back.
#include <cstdio>
#include <memory>
#include <new>

#include "app/browser.h"
#include "app/name_lists.h"
#include "kit/cp437.h"
#include "kit/fatal_error.h"
#include "kit/host_memory.h"
#include "kit/host_signals.h"
#include "kit/platform.h"
#include "kit/screen_kit.h"
#include "kit/temporary_files.h"
#include "kit/terminal_backend.h"

namespace {

// The terminal is given back and the temporary files go before the report.
int ReportFatalError(int status, const char* report) {
  CurrentPlatform().Stop();
  WaitForDatabaseLists();  // before their temporary files are cleared away
  DeleteTemporaryFiles();
  std::fputs(report, stderr);
  return status;
}

// A report names files, and names read from files, whose bytes reach the
// terminal only as glyphs, never as control codes.
int ReportFatalError(const FatalError& error) {
  return ReportFatalError(error.status, VisibleText(error.message).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeBlocksInHeap();
  InstallPlatform(MakeTerminalPlatform());
  InitScreenKit();
  std::string pluginDirectory;
  if (!PluginDirectoryFromTail(CommandTail(argc, argv), pluginDirectory)) {
    std::printf("%s\n", kRefusalMessage);
    return 2;
  }
  try {
    // The handlers are in place before the lists begin to load, which may
    // write temporary index files for a signal to clear away.
    InstallHostSignals();
    PrepareBrowser(pluginDirectory);
    CurrentPlatform().Start();
    RunBrowser();
    CurrentPlatform().Stop();
    return 0;
  } catch (const FatalError& error) {
    return ReportFatalError(error);
  } catch (const std::bad_alloc&) {
    return ReportFatalError(kOutOfMemory, kOutOfMemoryReport);
  }
}
