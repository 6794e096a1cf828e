// The name entry's character picker: stepping, taking and deleting, and the candidate's drawing.
#include "menu/name_picker.h"

#include "assets/font.h"

namespace {

constexpr int CANDIDATE_COUNT = static_cast<int>(PICKER_CHARACTERS.size());
static_assert(CANDIDATE_COUNT == 26 + 3 + 1 + 1 + 10);

// The row of the font's "_", so that the mark under the candidate is the cursor, as wide as it.
constexpr int UNDERLINE_ROW = 13;

}  // namespace

char pickerCandidate(const NamePicker& picker) { return PICKER_CHARACTERS[picker.candidate]; }

void applyPickerStep(NamePicker& picker, std::string& name, PickerStep step, int maxLength) {
    if (step == PickerStep::None) return;
    picker.shown = true;
    switch (step) {
    case PickerStep::Next: picker.candidate = (picker.candidate + 1) % CANDIDATE_COUNT; break;
    case PickerStep::Previous: picker.candidate = (picker.candidate + CANDIDATE_COUNT - 1) % CANDIDATE_COUNT; break;
    case PickerStep::Take:
        if (static_cast<int>(name.size()) < maxLength) name += pickerCandidate(picker);
        break;
    case PickerStep::Delete:
        if (!name.empty()) name.pop_back();
        break;
    case PickerStep::None: break;
    }
}

bool candidateShown(const NamePicker& picker, const std::string& name, int maxLength) {
    return picker.shown && static_cast<int>(name.size()) < maxLength;
}

void drawPickerCandidate(Image* target, int x, int y, const NamePicker& picker, bool marked, const Image* font) {
    const char candidate[] = {pickerCandidate(picker), '\0'};
    drawText(target, x, y, candidate, font);
    if (marked)
        drawLine(target, x + 1, y + UNDERLINE_ROW, x + textWidth(font, candidate) - 2, y + UNDERLINE_ROW, WHITE);
}
