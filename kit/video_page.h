// The colour text page: 80 x 25 cells in row order, each a code page 437
// character byte followed by an attribute byte (bits 0-3 foreground, 4-7
// background). It is the only screen state; the platform shows it.
#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kPageBytes = kScreenRows * kScreenColumns * 2;

using VideoPage = std::array<uint8_t, kPageBytes>;

// The page every element draws into.
VideoPage& TextVideoPage();

// Byte offset of the cell at row r, column c (1-based).
constexpr int CellOffset(int row, int column) {
  return 160 * (row - 1) + 2 * (column - 1);
}
