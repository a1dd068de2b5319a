// The two forms of vlxfex output: the browser's bytes, and the terminal form.
#include "tools/vlxfex/tool_output.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/cp437.h"
#include "kit/dos_file.h"

namespace {

// A file of the tool's own on an open descriptor, under a name for reports.
DosFile FileOnDescriptor(int descriptor, const char* name) {
  DosFile file;
  file.descriptor = dup(descriptor);
  file.dosPath = name;
  file.hostPath = name;
  if (file.descriptor < 0) FileFailure(errno, "open", name);
  return file;
}

// The record text goes to the spool in the terminal form; it is a file of
// its own, so that the browser's text-file code writes it unchanged.
TextFile TextOnDescriptor(int descriptor, const char* name) {
  TextFile output;
  output.file = FileOnDescriptor(descriptor, name);
  output.writing = true;
  output.buffer.resize(64 * 1024);
  return output;
}

void StartSpooledRecord(RecordOutput& output) {
  int descriptor = fileno(output.spool);
  if (lseek(descriptor, 0, SEEK_SET) < 0 || ftruncate(descriptor, 0) != 0)
    FileFailure(errno, "write", "the spool file");
  output.text = TextOnDescriptor(descriptor, "the spool file");
}

// The terminal's character set, when it is not UTF-8: its name, and whether
// it holds one byte a character.
struct TerminalCodeset {
  std::string name;
  bool singleByte = false;
};

// The UTF-8 text in the characters of the codeset, a question mark for each
// one it lacks.
std::string InLocaleCharacters(std::string_view utf8, const TerminalCodeset& codeset) {
  iconv_t convert = iconv_open((codeset.name + "//TRANSLIT").c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) convert = iconv_open("ASCII//TRANSLIT", "UTF-8");
  std::string out;
  std::vector<char> block(4096);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* to = block.data();
    size_t toLeft = block.size();
    const size_t done = iconv(convert, &in, &inLeft, &to, &toLeft);
    out.append(block.data(), static_cast<size_t>(to - block.data()));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A character the locale has no form for: a question mark, and on past
    // the character's bytes.
    out += '?';
    const size_t skip =
        std::clamp<size_t>(Utf8SequenceLength(static_cast<uint8_t>(in[0])), 1, inLeft);
    in += skip;
    inLeft -= skip;
  }
  iconv_close(convert);
  // What a single-byte terminal takes as a C1 control code never reaches it.
  // In a multibyte one (EUC-JP, GB18030) such bytes are parts of characters.
  if (!codeset.singleByte) return out;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
  }
  return out;
}

}  // namespace

void ReserveStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open.
    int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

OutputForm ChooseOutputForm(bool raw, bool utf8) {
  if (raw) return OutputForm::kRaw;
  if (utf8) return OutputForm::kTerminal;
  return isatty(STDOUT_FILENO) ? OutputForm::kTerminal : OutputForm::kRaw;
}

std::string TerminalText(std::string_view recordText) {
  std::string text;
  text.reserve(recordText.size() + recordText.size() / 4);
  size_t start = 0;
  while (start < recordText.size()) {
    size_t end = recordText.find("\r\n", start);
    if (end == std::string_view::npos) {
      text += Cp437ToUtf8(recordText.substr(start));
      break;
    }
    text += Cp437ToUtf8(recordText.substr(start, end - start));
    text += '\n';
    start = end + 2;
  }
  return text;
}

RecordOutput OpenRecordOutput(OutputForm form) {
  RecordOutput output;
  output.form = form;
  if (form == OutputForm::kRaw) {
    output.text = TextOnDescriptor(STDOUT_FILENO, "standard output");
    return output;
  }
  output.spool = std::tmpfile();
  if (output.spool == nullptr) FileFailure(errno, "create", "the spool file");
  StartSpooledRecord(output);
  return output;
}

void FlushRecordOutput(RecordOutput& output) {
  if (output.form == OutputForm::kRaw) return;
  CloseTextFile(output.text);
  int descriptor = fileno(output.spool);
  off_t size = lseek(descriptor, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(size < 0 ? 0 : size), '\0');
  if (size < 0 || pread(descriptor, bytes.data(), bytes.size(), 0) != size)
    FileFailure(errno, "read", "the spool file");
  WriteTerminalText(TerminalText(bytes));
  StartSpooledRecord(output);
}

void CloseRecordOutput(RecordOutput& output) {
  FlushRecordOutput(output);
  CloseTextFile(output.text);
  if (output.spool != nullptr) std::fclose(output.spool);
  output.spool = nullptr;
}

void WriteStandardOutput(std::string_view bytes) {
  static DosFile standardOutput = FileOnDescriptor(STDOUT_FILENO, "standard output");
  WriteBytes(standardOutput, bytes.data(), static_cast<int64_t>(bytes.size()));
}

void WriteTerminalText(std::string_view utf8) {
  // The terminal's character set, no name where it takes UTF-8 (or is no
  // terminal).
  static const TerminalCodeset codeset = [] {
    setlocale(LC_CTYPE, "");
    const std::string name = nl_langinfo(CODESET);
    if (!isatty(STDOUT_FILENO) || name == "UTF-8") return TerminalCodeset{};
    return TerminalCodeset{name, MB_CUR_MAX == 1};
  }();
  if (codeset.name.empty()) return WriteStandardOutput(utf8);
  WriteStandardOutput(InLocaleCharacters(utf8, codeset));
}
