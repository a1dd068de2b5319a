// The text list: rows are spans of one text that only grows.
#include "kit/text_list.h"

#include <limits>

#include "kit/fatal_error.h"

namespace {

// Adds text behind the list's text; returns where it lies.
TextSpan AppendText(TextList& list, std::string_view text) {
  // Spans hold 32-bit offsets, so the text may not outgrow them. Comparing with the room left,
  // rather than adding the sizes, avoids a sum that wraps.
  if (text.size() > std::numeric_limits<uint32_t>::max() - list.text.size()) {
    FatalErrorReport(kOverflow, "a list of names passes 4 GiB of text");
  }
  TextSpan span;
  span.begin = static_cast<uint32_t>(list.text.size());
  list.text.append(text);
  span.end = static_cast<uint32_t>(list.text.size());
  return span;
}

}  // namespace

void AppendTextRow(TextList& list, std::string_view row) {
  list.rows.push_back(AppendText(list, row));
}

void SetTextRow(TextList& list, size_t row, std::string_view text) {
  // The row must already exist. Rewriting equal text would only make the shared text grow.
  if (list[row] == text) return;
  list.rows[row] = AppendText(list, text);
}

void ResizeTextList(TextList& list, size_t count) {
  // Characters of dropped rows stay in the text. Added rows get the span 0 to 0, which reads as an
  // empty string.
  list.rows.resize(count);
}

TextList MakeTextList(const std::vector<std::string>& rows) {
  TextList list;
  list.rows.reserve(rows.size());
  for (const std::string& row : rows) AppendTextRow(list, row);
  return list;
}

std::vector<std::string> TextListRows(const TextList& list) {
  std::vector<std::string> rows;
  rows.reserve(list.size());
  for (size_t r = 0; r < list.size(); ++r) rows.emplace_back(list[r]);
  return rows;
}
