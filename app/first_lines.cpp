// The names read at the index's offsets, in offset order so that the reads
// make one forward pass over the data file, with each part's reads kept
// within a small block that moves on as the offsets do; each part's text is
// joined to the list's while later parts are still being read.
#include "app/first_lines.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "app/layout_script.h"
#include "kit/fatal_error.h"
#include "kit/line_scan.h"
#include "kit/parallel.h"

namespace {

// The names are read a block at a time; each reader's block buffer is fresh
// memory, so it is kept small, since several readers are at work at once.
constexpr size_t kNameBlock = size_t{1} << 16;
constexpr size_t kNameProbe = size_t{1} << 12;
// A file's names are read in parts of about this much, so that the parts of
// a large file spread over the threads.
constexpr int64_t kNamePart = int64_t{1} << 20;

// An index whose lines end in LF alone (one that a tool wrote for Linux)
// reads as one long number, since a LF inside a number is passed over.
[[noreturn]] void OffsetOutsideData(const std::string& indexFile, const std::string& dataFile,
                                    int32_t record, int64_t offset) {
  const std::string where =
      offset < 0 ? " a negative offset, before the start of " : " an offset past the end of ";
  // The report stays this one if the index cannot be read again.
  bool linuxLineEnds = false;
  CaptureFailure([&] { linuxLineEnds = EndsLinesInLfAlone(ReadLayoutBytes(indexFile)); });
  const std::string lineEnds =
      linuxLineEnds ? "; its lines end in LF only, so its numbers run together" : "";
  FatalErrorReport(kInputPastEnd, "index file " + indexFile + " gives record " +
                                      std::to_string(record) + where + dataFile + lineEnds +
                                      "; deleting " + indexFile + " rebuilds it");
}

int32_t RecordAt(const FirstLineReading& reading, size_t i) {
  return reading.order.empty() ? static_cast<int32_t>(i) + 1 : reading.order[i];
}

// Part p's text added to the list's, its rows moved by the texts before it.
// The first part reads straight into the list's text.
void JoinPart(FirstLineReading& reading, size_t p) {
  if (p == 0) return;
  TextList& lines = *reading.lines;
  FirstLinePart& part = reading.parts[p];
  CheckListText(lines.text.size() + part.text.size(), reading.file.dosPath);
  const auto shift = static_cast<uint32_t>(lines.text.size());
  lines.text += part.text;
  std::string().swap(part.text);
  for (size_t i = part.first; i < part.last; ++i) {
    TextSpan& span = lines.rows[static_cast<size_t>(RecordAt(reading, i))];
    span.begin += shift;
    span.end += shift;
  }
}

// Part p is read: it and the read parts after it are joined as far as no
// part before them is still unread. The joining is spread over the readers,
// so that little of it is left when the last part is read.
void JoinReadParts(FirstLineReading& reading, size_t p) {
  std::lock_guard<std::mutex> hold(reading.joining);
  reading.parts[p].read = true;
  while (reading.joined < reading.parts.size() && reading.parts[reading.joined].read) {
    JoinPart(reading, reading.joined++);
  }
}

}  // namespace

void CheckListText(size_t size, const std::string& dataFile) {
  if (size > std::numeric_limits<uint32_t>::max()) {
    FatalErrorReport(kOverflow, "the record names of " + dataFile + " pass 4 GiB");
  }
}

void CopyTextListRows(const TextList& table, OneBasedVector<std::string>& lines) {
  for (size_t k = 1; k < table.size(); ++k) lines.storage()[k].assign(table[k]);
}

void StartFirstLineReading(FirstLineReading& reading, const std::string& dataFile,
                           const std::string& indexFile, const OneBasedVector<int64_t>& offsets,
                           int32_t count, TextList& lines) {
  reading.file = OpenDosFile(dataFile, OpenMode::kRead);
  const int64_t length = FileLength(reading.file);
  reading.indexFile = indexFile;
  reading.offsets = &offsets;
  reading.lines = &lines;
  reading.joined = 0;
  const auto rows = static_cast<size_t>(std::max(count, 0));
  lines.text.clear();
  lines.text.reserve(
      static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(rows) * kNameRoom)));
  lines.rows.reserve(rows + 3);
  lines.rows.assign(rows + 1, TextSpan());
  // Reading in offset order turns the reads into one forward pass over the
  // file; an index as built is in that order already.
  reading.order.clear();
  if (!std::is_sorted(offsets.begin(), offsets.begin() + static_cast<ptrdiff_t>(rows))) {
    std::vector<int32_t>& order = reading.order;
    order.resize(rows);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return offsets[a] < offsets[b]; });
  }
  std::vector<FirstLinePart>& parts = reading.parts;
  parts.assign(static_cast<size_t>(std::clamp<int64_t>(
                   length / kNamePart, 1, std::max<int64_t>(static_cast<int64_t>(rows), 1))),
               FirstLinePart());
  for (size_t p = 0; p < parts.size(); ++p) {
    parts[p].first = rows * p / parts.size();
    parts[p].last = rows * (p + 1) / parts.size();
  }
}

// Reads a part's names into its text; rows[record] gets the span of each
// within it.
void ReadFirstLinePart(FirstLineReading& reading, size_t p) {
  FirstLinePart& part = reading.parts[p];
  const OneBasedVector<int64_t>& offsets = *reading.offsets;
  LineWindow window;
  window.file = &reading.file;
  // The first part reads straight into the list's text, which has its
  // reserve already; the others are joined to it once read.
  std::string& text = p == 0 ? reading.lines->text : part.text;
  if (p != 0) {
    text.reserve(static_cast<size_t>(static_cast<int64_t>(part.last - part.first) * kNameRoom));
  }
  for (size_t i = part.first; i < part.last; ++i) {
    int32_t record = RecordAt(reading, i);
    int64_t offset = offsets[record];
    // A record far from the next one gets a small read instead of a block.
    bool nextClose = i + 1 < part.last &&
                     offsets[RecordAt(reading, i + 1)] - offset < static_cast<int64_t>(kNameBlock);
    size_t begin = text.size();
    if (offset < 0 || !ReadLineAt(window, offset, nextClose ? kNameBlock : kNameProbe, text)) {
      OffsetOutsideData(reading.indexFile, reading.file.dosPath, record, offset);
    }
    CheckListText(text.size(), reading.file.dosPath);
    if (reading.leftOut != nullptr) {
      begin += reading.leftOut(std::string_view(text).substr(begin));
    }
    reading.lines->rows[static_cast<size_t>(record)] = {static_cast<uint32_t>(begin),
                                                        static_cast<uint32_t>(text.size())};
  }
  JoinReadParts(reading, p);
}

void FinishFirstLineReading(FirstLineReading& reading) {
  CloseDosFile(reading.file);
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const OneBasedVector<int64_t>& offsets, int32_t count, TextList& lines) {
  FirstLineReading reading;
  StartFirstLineReading(reading, dataFile, indexFile, offsets, count, lines);
  RunTasks(reading.parts.size(), [&reading](size_t p) { ReadFirstLinePart(reading, p); });
  FinishFirstLineReading(reading);
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const OneBasedVector<int64_t>& offsets, int32_t count,
                          OneBasedVector<std::string>& lines) {
  TextList table;
  ReadRecordFirstLines(dataFile, indexFile, offsets, count, table);
  CopyTextListRows(table, lines);
}
