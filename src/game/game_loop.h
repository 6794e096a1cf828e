// One whole game, from an empty well to the landing that reaches the top.
#pragma once
#include <cstdint>

#include "game/board.h"
#include "game/game_state.h"
#include "game/line_clear.h"
#include "game/music.h"

// The scoring and speed rules.
inline constexpr double GRAVITY_BASE = 0.9;         // seconds between two steps of gravity at level 1
inline constexpr double GRAVITY_STEP = 0.1;         // ... and so much less per level
inline constexpr unsigned LEVEL_BASE_POINTS = 100;  // points that end level 1; doubled per level
inline constexpr int MAX_LEVEL = 10;
inline constexpr int POINTS_PER_PIECE = 5;
inline constexpr int POINTS_PER_ROW = 20;
inline constexpr int EFFECT_VOLUME = 80;

// What a pass reads at its start. A landing that clears rows spans several passes, and the rest
// of its pass (gravity, keys, P) then acts on the readings taken before the rows flashed.
struct PassReadings {
    float sinceKey = 0;
    float sinceGravity = 0;
    float gravityInterval = 0;
};

// Everything one game owns, from its set-up to its end.
struct Game {
    GameState state;
    OwnedImage board;
    OwnedImage current;
    OwnedImage next;
    PiecePosition position;
    OwnedImage font;
    Music music;
    OwnedStream landingSound;
    OwnedStream rowSound;
    OwnedStream turnSound;
    double lastKeyTime = 0;
    double lastGravityTime = 0;
    std::uint32_t levelThreshold = 0;
    bool landed = false;  // set until the landing's last row is cleared
    bool dropping = false;
    bool redraw = false;
    bool paused = false;
    bool topReached = false;  // by the landing under way: the game ends after its pass
    bool gameOver = false;
    bool soundOn = true;
    bool musicNotice = false;
    bool soundNotice = false;
    bool pauseNotice = false;
    RowFlash flash;         // the full row flashing, one picture per pass
    PassReadings readings;  // of the pass whose landing is under way
};

// A game on the Screen until a landing reaches the top, stepped by the flow between the screens:
// its set-up, its passes until gameOver, and its end.
void startGame(Game& game);
// One pass: gravity, keys, a landing; or, while a landing's row flashes, just the flash's next
// picture and its pause.
void playPass(Game& game);
void endGame(Game& game);  // releases the game's images and stops and releases its streams
