// The name entry's character picker for a gamepad or the page's touch controls: a candidate at the
// cursor, stepped through a fixed list, taken into the name or not, and the last character deleted.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/graphics.h"

// The candidates in stepping order, Windows-1252: A to Z, Ä, Ö, Ü, a blank, ß, 0 to 9.
inline constexpr std::string_view PICKER_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC \xDF"
    "0123456789";

struct NamePicker {
    int candidate = 0;   // index into PICKER_CHARACTERS
    bool shown = false;  // once a step came: a keyboard player never sees the picker
};

char pickerCandidate(const NamePicker& picker);
// Applies one step to the name: Next and Previous step the candidate (wrapping), Take appends it
// while the name is shorter than `maxLength`, Delete removes the last character if there is one.
// Any step shows the picker from then on.
void applyPickerStep(NamePicker& picker, std::string& name, PickerStep step, int maxLength);
// Whether the candidate stands at the cursor: shown, and the name has room for it.
bool candidateShown(const NamePicker& picker, const std::string& name, int maxLength);
// Draws the candidate with its top-left at (x, y) in `font`, underlined while `marked` (the cursor's
// blink): not yet part of the name.
void drawPickerCandidate(Image* target, int x, int y, const NamePicker& picker, bool marked, const Image* font);
