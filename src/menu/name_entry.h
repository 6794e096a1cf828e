// The game-over step: placing a result in the highscore table and taking the player's name.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/game_state.h"
#include "menu/highscores.h"
#include "menu/name_picker.h"
#include "platform/core/graphics.h"

inline constexpr double NAME_EDIT_INTERVAL = 0.060;     // seconds between two edits of the name
inline constexpr double CURSOR_BLINK_INTERVAL = 0.250;  // seconds between two cursor toggles
inline constexpr int DECISION_PAUSE_MS = 200;  // after the table is loaded, whether the result has a place or not

// One game's result on its way into the table, from the load of the table to its save.
struct NameEntry {
    HighscoreTable table;   // loaded at the start, the result inserted with an empty name, to be shown
    bool fileKept = false;  // the file could not be read: this result is not saved over it
    std::uint32_t points = 0;
    std::optional<int> place;  // none when the result earns no place: then nothing is shown
    bool decided = false;      // the pause after the load is over: the screen is drawn, or done
    OwnedImage font;
    int rowTop = 0, rowRight = 0;  // the name's area in the table row of its place
    std::string name;              // typed so far, at most HIGHSCORE_NAME_LENGTH characters
    std::string cursor;            // "_" or empty, by turns
    NamePicker picker;             // the candidate of a pad or the page's controls
    bool redraw = true;
    double lastEdit = 0;
    double lastToggle = 0;
    bool done = false;  // at the decision without a place, or once a pass has seen Enter held
};

// The game-over step, stepped by the flow between the screens once a game is over: it loads the
// table and, when the points earn a place, shows the table, takes the name until Enter and saves.
// The start loads the table, places the result (from `state.points` alone) and pauses.
void startNameEntry(NameEntry& entry, const GameState& state);
// The first pass, once the pause is over, draws the screen for a result with a place and is done
// for one without. Every later one: at most one edit of the name, the cursor's blink, a 1 ms
// pause; done once Enter is held.
void nameEntryPass(NameEntry& entry);
// With a place: releases the font and saves the result with its name into the table as it is on
// the disk now (saveResult), unless the file was there and could not be read when the step began.
void endNameEntry(NameEntry& entry);
