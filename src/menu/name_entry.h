// The game-over step: placing a result in the highscore table and taking the player's name.
#pragma once
#include <cstdint>
#include <optional>

#include "game/game_state.h"
#include "menu/highscores.h"

inline constexpr double NAME_EDIT_INTERVAL = 0.060;     // seconds between two edits of the name
inline constexpr double CURSOR_BLINK_INTERVAL = 0.250;  // seconds between two cursor toggles

// The first place, 1 to 10, whose points are below `points`; none when the result beats no place.
// Equal points do not displace an entry, and the table need not be sorted.
std::optional<int> findPlace(const HighscoreTable& table, std::uint32_t points);

// Called by the game loop once a game is over: loads the table and, when the points earn a place,
// shows the table, takes the name until Enter and saves. Reads only `state.points`.
void enterHighscore(const GameState& state);
