// A list of strings kept in one block of text, eight bytes a row beside the
// characters: a name list holds tens of thousands of short names, and a
// string of its own for each would cost an allocation and fresh memory apiece.
// Rows point into the text, so a list can be put in a new order, or a row
// shortened, without moving a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where one row's characters lie in the text: [begin, end).
struct TextSpan {
  uint32_t begin = 0;
  uint32_t end = 0;
};

struct TextList {
  std::string text;
  std::vector<TextSpan> rows;

  size_t size() const { return rows.size(); }
  std::string_view operator[](size_t row) const {
    return std::string_view(text).substr(rows[row].begin, rows[row].end - rows[row].begin);
  }
};

// Adds a row at the end.
void AppendTextRow(TextList& list, std::string_view row);
// Gives a row new text. The old characters stay in the text unused, so a row
// that changes often does not belong in a text list; setting the text a row
// already has costs nothing.
void SetTextRow(TextList& list, size_t row, std::string_view text);
// Drops rows past count, or adds empty ones up to it.
void ResizeTextList(TextList& list, size_t count);
// The list of the given rows, and the rows of a list (tests and small lists).
TextList MakeTextList(const std::vector<std::string>& rows);
std::vector<std::string> TextListRows(const TextList& list);
