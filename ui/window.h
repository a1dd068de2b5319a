// Framed windows: the frame with its centred title, text lines and shadow; a
// window sized and centred from its text; word wrapping of window texts; and
// the pointer helper that the input loops share.
#pragma once

#include <cstdint>
#include <string>

void DrawFramedWindow(int32_t left, int32_t right, int32_t top, int32_t height, int32_t frameFg,
                      int32_t frameBg, const std::string& text, int32_t textFg, int32_t shadow,
                      const std::string& title);
void OpenCentredWindow(int32_t top, int32_t frameFg, int32_t frameBg, const std::string& text,
                       int32_t textFg, int32_t shadow, const std::string& title);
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
