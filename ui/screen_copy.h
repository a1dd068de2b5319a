// Screen copies: every pop-up saves the whole page into its numbered slot file
// ("tpcopy.<n>" in the directory of the first use) and restores it on closing.
#pragma once

#include <cstdint>

// Slots of the elements.
constexpr int32_t kMessageSlot = 8;  // message box, input prompt
constexpr int32_t kDialogSlot = 9;   // button dialog, pick list
constexpr int32_t kViewerSlot = 10;  // text viewer
constexpr int32_t kEditorSlot = 15;  // line editor

// source 0: save the page into slot destination; otherwise restore from slot source.
void MakeTempCopy(int32_t source, int32_t destination);
// Forgets the directory fixed at the first use and the copies made (tests).
void ResetTempCopyDirectory();
