// Framed windows over the text page: frame, centred title, text lines and a
// drop shadow, drawn cell by cell so that a window partly off the page is cut
// at the page edge; the word wrap every dialog applies to its message.
#include "ui/window.h"

#include <algorithm>
#include <vector>

#include "kit/screen_kit.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB;
constexpr uint8_t kVertical = 0xBA, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kShadowAttribute = 0x08;

std::string Run(int32_t count, uint8_t character) {
  return std::string(static_cast<size_t>(std::max<int32_t>(count, 0)),
                     static_cast<char>(character));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      // A text ending in "|" has no further line after it.
      if (start < text.size()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

void DrawShadow(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  for (int32_t row = top + 1; row <= bottom + 1; ++row) {
    SetCellAttribute(row, left - 2, kShadowAttribute);
    SetCellAttribute(row, left - 1, kShadowAttribute);
  }
  for (int32_t column = left; column <= right; ++column) {
    SetCellAttribute(bottom + 1, column, kShadowAttribute);
  }
}

}  // namespace

void WriteTextAt(int32_t row, int32_t column, const std::string& text) {
  uint8_t attribute = CurrentAttribute();
  int32_t at = column;
  for (char c : text) {
    SetCellCharacter(row, at, static_cast<uint8_t>(c));
    SetCellAttribute(row, at, attribute);
    ++at;
  }
  Locate(row, at);
}

void DrawFramedWindow(const WindowRect& window, const FrameStyle& style, const std::string& text,
                      const std::string& title) {
  const int32_t left = window.left, right = window.right, top = window.top;
  const int32_t bottom = top + window.height - 1;
  const std::string edge = Run(right - left - 1, kHorizontal);
  SetColour(style.frame.foreground, style.frame.background);
  WriteTextAt(top, left, " " + Run(1, kTopLeft) + edge + static_cast<char>(kTopRight) + " ");
  if (!title.empty()) {
    int32_t middle = left + (right - left) / 2;
    WriteTextAt(top, middle - static_cast<int32_t>(title.size()) / 2, " " + title + " ");
  }
  const std::string side = " " + Run(1, kVertical) + " ";
  const std::string inside = side + Run(right - left - 3, ' ') + side;
  for (int32_t row = top + 1; row <= bottom - 1; ++row) WriteTextAt(row, left, inside);
  WriteTextAt(bottom, left,
              " " + Run(1, kBottomLeft) + edge + static_cast<char>(kBottomRight) + " ");

  SetForeground(style.textForeground);
  const size_t textWidth = static_cast<size_t>(std::max<int32_t>(right - left - 5, 0));
  std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    WriteTextAt(top + 1 + static_cast<int32_t>(i), left + 4, lines[i].substr(0, textWidth));
  }

  if (style.shadow && left >= 3 && bottom <= 24) DrawShadow(left, right, top, bottom);
  SetColour(kYellow, kBlue);
}

int32_t WindowTextWidth(const std::string& text) {
  size_t lastBar = text.rfind('|');
  if (lastBar == std::string::npos) return static_cast<int32_t>(text.size());
  // A line followed by "|" counts one more than its length, so it shows whole.
  int32_t widest = static_cast<int32_t>(text.size() - lastBar - 1);
  size_t start = 0;
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 1)) {
    widest = std::max(widest, static_cast<int32_t>(bar - start + 1));
    start = bar + 1;
  }
  return widest;
}

void OpenCentredWindow(int32_t top, const FrameStyle& style, const std::string& text,
                       const std::string& title) {
  int32_t height = static_cast<int32_t>(std::count(text.begin(), text.end(), '|')) + 3;
  int32_t width = WindowTextWidth(text) + 5;
  int32_t left = (80 - width) / 2;
  DrawFramedWindow({.left = left, .right = left + width - 1, .top = top, .height = height}, style,
                   text, title);
}

namespace {

// Positions are 1-based as in the wrap rules; at(0) is never a blank.
struct WrapState {
  std::string text;
  std::string inserted;  // per character: 1 for a "|" put in by a hard break
  int32_t limit = 0;
  int32_t pos = 0;

  char At(int32_t position) const {
    if (position < 1 || position > Length()) return '\0';
    return text[static_cast<size_t>(position - 1)];
  }
  int32_t Length() const { return static_cast<int32_t>(text.size()); }
};

// The blank to break at, searching back from the end of the line, or 0.
int32_t BlankBreak(const WrapState& s) {
  int32_t q = s.pos + s.limit;
  while (s.At(q) != ' ' && s.At(q) != '|' && q > 1) --q;
  return s.At(q) == ' ' ? q : 0;
}

bool NoLineEndBefore(char c) {
  return c == '?' || c == '!' || c == '-';
}

// Ends the next line: at an existing "|", at a blank, or, for a word longer
// than the line, by inserting "|" so that the line still fits.
void BreakNextLine(WrapState& s) {
  size_t bar = s.text.find('|', static_cast<size_t>(s.pos));
  if (bar != std::string::npos && static_cast<int32_t>(bar) + 1 <= s.pos + s.limit) {
    s.pos = static_cast<int32_t>(bar) + 1;
    return;
  }
  int32_t found = BlankBreak(s);
  while (found > 0 && NoLineEndBefore(s.At(found + 1))) {
    if (s.limit <= 2) {
      found = 0;
      break;
    }
    --s.limit;
    found = BlankBreak(s);
  }
  if (found > 0) {
    s.text[static_cast<size_t>(found - 1)] = '|';
    s.pos = found;
    return;
  }
  int32_t kept = std::max(s.limit - 1, 1);
  s.text.insert(static_cast<size_t>(s.pos + kept), 1, '|');
  s.inserted.insert(static_cast<size_t>(s.pos + kept), 1, '\1');
  s.pos += kept + 1;
}

// A narrower pass cuts long words afresh; keeping the old cuts would leave
// one-letter lines behind.
void RemoveHardBreaks(WrapState& s) {
  std::string text;
  for (size_t i = 0; i < s.text.size(); ++i) {
    if (s.inserted[i] == '\0') text += s.text[i];
  }
  s.text = text;
  s.inserted.assign(text.size(), '\0');
}

}  // namespace

std::string WrapText(const std::string& text, int32_t width) {
  const int32_t n = static_cast<int32_t>(text.size());
  if (n < width) return text;
  const int32_t minimum = std::min(n / 3, 66);
  WrapState s;
  s.text = text;
  s.inserted.assign(text.size(), '\0');
  int32_t previousLimit = 0;
  for (bool first = true;; first = false) {
    --width;
    // Below two a line could not hold a character; the floor keeps every pass moving.
    int32_t limit = std::max({width, minimum, 2});
    // A pass that cannot narrow the lines would repeat the last one forever.
    if (!first && limit >= previousLimit) return s.text;
    previousLimit = limit;
    RemoveHardBreaks(s);
    s.limit = limit;
    s.pos = 0;
    while (s.Length() - s.pos > s.limit) BreakNextLine(s);
    if (s.Length() - s.pos >= 3) return s.text;
  }
}

void ShowPointerIfMouse() {
  if (MousePresent()) ShowMousePointer();
}
