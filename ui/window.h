// Framed windows: the frame with its centred title, text lines and shadow; a
// window sized and centred from its text; word wrapping of window texts; and
// the pointer helper that the input loops share.
#pragma once

#include <cstdint>
#include <string>

#include "ui/screen.h"

// The border runs from column left + 1 to right + 1, with a blank margin
// outside it on each side, so the window covers columns left to right + 2;
// height counts both border rows.
struct WindowRect {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t height = 0;
};

struct FrameStyle {
  ColourPair frame;            // the border, the title and the window's background
  int32_t textForeground = 0;  // on the frame's background
  bool shadow = false;         // drawn only with two columns free to the left and a row below
};

void DrawFramedWindow(const WindowRect& window, const FrameStyle& style, const std::string& text,
                      const std::string& title);
// The window sized from its text (see WindowTextWidth) and centred across the page.
void OpenCentredWindow(int32_t top, const FrameStyle& style, const std::string& text,
                       const std::string& title);
// The text with some blanks replaced by "|" so that every line fits width.
std::string WrapText(const std::string& text, int32_t width);
void ShowPointerIfMouse();

// Writes text from row, column in the current colours, one cell per
// character; cells off the page are skipped, never wrapped onto the next row.
// The cursor ends after the text.
void WriteTextAt(int32_t row, int32_t column, const std::string& text);
// The width measure of a window text: a line followed by "|" counts its length
// + 1, the last line its length.
int32_t WindowTextWidth(const std::string& text);
