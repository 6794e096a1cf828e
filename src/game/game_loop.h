// One whole game, from an empty well to the landing that reaches the top.
#pragma once
#include <cstdint>

#include "game/board.h"
#include "game/game_state.h"
#include "platform/music.h"

// The scoring and speed rules.
inline constexpr double GRAVITY_BASE = 0.9;         // seconds between two steps of gravity at level 1
inline constexpr double GRAVITY_STEP = 0.1;         // ... and so much less per level
inline constexpr unsigned LEVEL_BASE_POINTS = 100;  // points that end level 1; doubled per level
inline constexpr int MAX_LEVEL = 10;
inline constexpr int POINTS_PER_PIECE = 5;
inline constexpr int POINTS_PER_ROW = 20;
inline constexpr int EFFECT_VOLUME = 80;

// Everything one game owns, from its set-up to its end.
struct Game {
    GameState state;
    Board* board = nullptr;
    PieceImage* current = nullptr;
    PieceImage* next = nullptr;
    PiecePosition position;
    Image* font = nullptr;
    Music music;
    SoundStream* landingSound = nullptr;
    SoundStream* rowSound = nullptr;
    SoundStream* turnSound = nullptr;
    double lastKeyTime = 0;
    double lastGravityTime = 0;
    std::uint32_t levelThreshold = 0;
    bool landed = false;
    bool dropping = false;
    bool redraw = false;
    bool paused = false;
    bool gameOver = false;
    bool soundOn = true;
    bool musicNotice = false;
    bool soundNotice = false;
    bool pauseNotice = false;
};

// Plays a game on the Screen until a landing reaches the top; returns its points and level once
// everything the game made is released and its sounds are stopped.
GameState runGame();
// The parts of runGame, for tests and the robot, which step a game pass by pass.
void startGame(Game& game);
void playPass(Game& game);
void endGame(Game& game);  // releases the game's images and stops and releases its streams
