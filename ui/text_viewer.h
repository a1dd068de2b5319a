// The text file viewer: a text of any length shown through a line index file,
// scrolled by line, page and sideways, searched, until the user presses q
// (or, with the additions, Esc).
#pragma once

#include <cstdint>
#include <string>

// The last search text; lasts from one viewing to the next.
const std::string& SearchText();
void SetSearchText(const std::string& text);

// Returns the key that ended the viewer ("q" or one of extraEndKeys).
std::string ViewTextFile(const std::string& fileName, int32_t topRow, int32_t bottomRow,
                         const std::string& extraEndKeys);
