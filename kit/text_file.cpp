// Buffered text files: lines and number tokens read in bulk from a large
// buffer, and output gathered into large writes, with the column that
// padding needs.
#include "kit/text_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/fatal_error.h"
#include "kit/line_scan.h"

namespace {

// Output is gathered into writes of this size, so that a long record text
// costs few system calls.
constexpr size_t kTextBufferSize = 64 * 1024;

[[noreturn]] void BadFileMode(const TextFile& file, const char* what) {
  FatalErrorReport(kBadFileMode,
                   std::string(what) + " " + file.file.dosPath +
                       (file.writing ? ", a file open for writing" : ", a file open for reading"));
}

[[noreturn]] void PastEnd(const TextFile& file) {
  FatalErrorReport(kInputPastEnd, "reading past the end of " + file.file.dosPath);
}

// Makes unread bytes available; false when the data has ended. The data ends
// at the physical end or just before the first 1Ah.
bool FillBuffer(TextFile& file) {
  // Bytes between bufferPos and bufferUsed are still unread, so nothing is read from the file
  // until they run out. Callers can therefore ask before every byte.
  if (file.bufferPos < file.bufferUsed) return true;
  if (file.dataEnded) return false;
  // bufferStart moves past the used block before bufferUsed is cleared, so that bufferStart +
  // bufferPos stays the file offset TextPosition reports.
  file.bufferStart += static_cast<int64_t>(file.bufferUsed);
  file.bufferPos = 0;
  file.bufferUsed = 0;
  int64_t got = ReadBytes(file.file, file.buffer.data(), static_cast<int64_t>(file.buffer.size()));
  if (got == 0) {
    file.dataEnded = true;
    return false;
  }
  file.bufferUsed = static_cast<size_t>(got);
  // Cutting bufferUsed at the 1Ah hides it and all bytes behind it from every reader: a block
  // "AB", 1Ah, "CD" leaves bufferUsed at 2.
  if (const void* end = std::memchr(file.buffer.data(), kEndOfData, file.bufferUsed)) {
    file.bufferUsed = static_cast<size_t>(static_cast<const char*>(end) - file.buffer.data());
    file.dataEnded = true;
  }
  // A 1Ah as the first byte of a block leaves nothing to read, although the read itself brought
  // bytes.
  return file.bufferUsed > 0;
}

// The next unread byte, or -1 when the data has ended.
int PeekByte(TextFile& file) {
  if (!FillBuffer(file)) return -1;
  // The unsigned cast gives bytes from 80h up the values 128 to 255, so a byte FFh is not mistaken
  // for the -1 of ended data.
  return static_cast<unsigned char>(file.buffer[file.bufferPos]);
}

void RequireReading(const TextFile& file, const char* what) {
  if (file.writing) BadFileMode(file, what);
}

void FlushOutput(TextFile& file) {
  if (file.bufferUsed == 0) return;
  WriteBytes(file.file, file.buffer.data(), static_cast<int64_t>(file.bufferUsed));
  // bufferStart counts the bytes already written out, to which TextPosition adds the pending ones.
  file.bufferStart += static_cast<int64_t>(file.bufferUsed);
  file.bufferUsed = 0;
}

void AppendOutput(TextFile& file, const char* data, size_t size) {
  // Pending bytes go out before the new text, which keeps the file in order. After that flush the
  // buffer is empty, so a text smaller than it must fit, and a larger one is written directly.
  if (file.bufferUsed + size > file.buffer.size()) {
    FlushOutput(file);
    if (size >= file.buffer.size()) {
      WriteBytes(file.file, data, static_cast<int64_t>(size));
      file.bufferStart += static_cast<int64_t>(size);
      return;
    }
  }
  std::memcpy(file.buffer.data() + file.bufferUsed, data, size);
  file.bufferUsed += size;
}

void AdvanceColumn(TextFile& file, const std::string& text) {
  // Only a CR LF pair restarts the count; a lone CR or LF counts as one byte. For "ab", CR LF,
  // "cde" the pair lies at 2 of 7 bytes, which gives 7 - 2 - 2 = 3.
  size_t lineEnd = text.rfind("\r\n");
  if (lineEnd != std::string::npos) {
    file.column = static_cast<int32_t>(std::min<size_t>(text.size() - lineEnd - 2, INT32_MAX));
    return;
  }
  // The sum is taken in 64 bits and capped, so a very long line cannot overflow the column.
  file.column = static_cast<int32_t>(std::min<int64_t>(
      static_cast<int64_t>(file.column) + static_cast<int64_t>(text.size()), INT32_MAX));
}

}  // namespace

TextFile OpenTextInput(const std::string& dosPath, size_t bufferSize) {
  TextFile file;
  file.file = OpenDosFile(dosPath, OpenMode::kRead);
  // At least one byte, since a read into an empty buffer could bring nothing and would look like
  // the end of the data.
  file.buffer.resize(std::max<size_t>(bufferSize, 1));
  return file;
}

TextFile CreateTextOutput(const std::string& dosPath) {
  TextFile file;
  file.file = OpenDosFile(dosPath, OpenMode::kCreate);
  file.writing = true;
  file.buffer.resize(kTextBufferSize);
  return file;
}

void CloseTextFile(TextFile& file) {
  // Only a file being written is flushed: in a file being read, bufferUsed counts bytes that came
  // from the file.
  if (file.writing) FlushOutput(file);
  CloseDosFile(file.file);
}

std::string ReadTextLine(TextFile& file) {
  RequireReading(file, "reading a line from");
  // This tells the end of the data from an empty line, which returns "" instead of ending the run.
  if (!FillBuffer(file)) PastEnd(file);
  std::string line;
  while (FillBuffer(file)) {
    const char* start = file.buffer.data() + file.bufferPos;
    size_t available = file.bufferUsed - file.bufferPos;
    const void* cr = std::memchr(start, '\r', available);
    if (cr == nullptr) {
      // Without a CR in this block the line runs on into the next. If the data ends first, the
      // loop stops and the last line is returned as it is.
      line.append(start, available);
      file.bufferPos = file.bufferUsed;
      continue;
    }
    size_t length = static_cast<size_t>(static_cast<const char*>(cr) - start);
    line.append(start, length);
    file.bufferPos += length + 1;
    // The CR is already passed here, so the peek may refill the buffer and still find an LF that
    // begins the next block.
    if (PeekByte(file) == '\n') ++file.bufferPos;
    break;
  }
  return line;
}

double ReadTextNumber(TextFile& file) {
  RequireReading(file, "reading a number from");
  while (PeekByte(file) == ' ') ++file.bufferPos;
  // Trailing blanks alone are no number, so they count as the end of the data.
  if (PeekByte(file) < 0) PastEnd(file);
  std::string token;
  // Tabs and LFs inside a token are dropped without ending it: "4", LF, "2" reads as 42.
  for (int c = PeekByte(file); c >= 0 && c != ' ' && c != ',' && c != '\r'; c = PeekByte(file)) {
    if (c != '\t' && c != '\n') token += static_cast<char>(c);
    ++file.bufferPos;
  }
  // Blanks behind the token belong to it. In "4 ,7" they must go before the comma is looked for,
  // or the next call would start at the comma and return 0 for an empty token.
  for (int c = PeekByte(file); c == ' ' || c == '\t' || c == '\n'; c = PeekByte(file)) {
    ++file.bufferPos;
  }
  int separator = PeekByte(file);
  if (separator == ',') {
    ++file.bufferPos;
  } else if (separator == '\r') {
    // A CR alone ends a line for ReadTextLine too, so it is consumed here
    // rather than read back as an empty token.
    ++file.bufferPos;
    if (PeekByte(file) == '\n') ++file.bufferPos;
  }
  return TextToNumber(token);
}

bool AtTextEnd(TextFile& file) {
  if (file.writing) BadFileMode(file, "end-of-file test on");
  return !FillBuffer(file);
}

int64_t TextPosition(const TextFile& file) {
  if (file.writing) return file.bufferStart + static_cast<int64_t>(file.bufferUsed);
  return file.bufferStart + static_cast<int64_t>(file.bufferPos);
}

void SeekText(TextFile& file, int64_t offset) {
  if (file.writing) {
    // Pending bytes belong at the old offset, so they are written before the file position moves.
    FlushOutput(file);
    SeekTo(file.file, offset);
    file.bufferStart = offset;
    return;
  }
  // The end of the buffer is included: the next FillBuffer goes on from there. dataEnded stays as
  // it is, because the buffer still ends at the same place.
  if (offset >= file.bufferStart &&
      offset <= file.bufferStart + static_cast<int64_t>(file.bufferUsed)) {
    file.bufferPos = static_cast<size_t>(offset - file.bufferStart);
    return;
  }
  SeekTo(file.file, offset);
  file.bufferStart = offset;
  file.bufferUsed = 0;
  file.bufferPos = 0;
  // The new offset may lie before the end met earlier, so the next FillBuffer has to read again.
  file.dataEnded = false;
}

void WriteText(TextFile& file, const std::string& text, bool endLine) {
  if (!file.writing) BadFileMode(file, "writing to");
  AppendOutput(file, text.data(), text.size());
  AdvanceColumn(file, text);
  if (endLine) {
    AppendOutput(file, "\r\n", 2);
    file.column = 0;
  }
}

void WriteNumber(TextFile& file, double value, NumberForm form, bool endLine) {
  WriteText(file, WrittenNumber(value, form), endLine);
}

void PadToColumn(TextFile& file, int32_t column) {
  // The target is the number of bytes before the column, so column 5 needs 4. Columns outside 1 to
  // 256 are taken as column 1.
  int32_t target = column - 1;
  if (target < 0 || target > 255) target = 0;
  if (file.column <= target) {
    WriteText(file, std::string(static_cast<size_t>(target - file.column), ' '), false);
  } else {
    // With 12 bytes on the line and column 10 wanted, this writes CR LF and 9 blanks;
    // AdvanceColumn finds the CR LF and sets the column to 9.
    WriteText(file, "\r\n" + std::string(static_cast<size_t>(target), ' '), false);
  }
}
