// The line editor and the input prompt: one line of text typed and changed in
// a fixed-width field, always inserting, ended by Enter (and with the additions
// by Esc); and the question window that wraps it. Beep is the editor's tone.
#pragma once

#include <cstdint>
#include <string>

std::string EditLine(int32_t column, int32_t row, const std::string& initialText, int32_t width);
std::string PromptForText(const std::string& question, int32_t width,
                          const std::string& initialText, const std::string& title);
// The same; with the additions on, Esc leaves the prompt with cancelled set
// and the answer to be ignored.
std::string PromptForText(const std::string& question, int32_t width,
                          const std::string& initialText, const std::string& title,
                          bool& cancelled);
void Beep();
