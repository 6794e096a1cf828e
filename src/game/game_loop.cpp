// The game loop: gravity and keys by the timer, landings, rows, points and levels, pause, the
// music and effect switches, and the end of the game.
#include "game/game_loop.h"

#include <cstdint>
#include <limits>

#include "assets/brick.h"
#include "assets/font.h"
#include "game/board.h"
#include "game/line_clear.h"
#include "game/music.h"
#include "game/playfield.h"
#include "platform/core/graphics.h"
#include "platform/files/files.h"
#include "platform/sound/sound.h"

namespace {

constexpr int LANDING_CHANNEL = 4;
constexpr int ROW_CHANNEL = 3;
constexpr int TURN_CHANNEL = 2;
constexpr float SWITCH_DELAY = 0.25f;

enum class KeyAction { MoveLeft, MoveRight, Drop, Turn, SwitchMusic, SwitchSound };

struct GameKey {
    int scancode;
    float delay;  // seconds since the last key that acted
    KeyAction action;
};

// The keys a running game reads, in the order a pass looks at them (P is read also while paused).
constexpr GameKey GAME_KEYS[] = {
    {KEY_LEFT, 0.11f, KeyAction::MoveLeft},
    {KEY_RIGHT, 0.11f, KeyAction::MoveRight},
    {KEY_DOWN, 0.25f, KeyAction::Drop},
    {KEY_UP, 0.15f, KeyAction::Turn},
    {KEY_M, SWITCH_DELAY, KeyAction::SwitchMusic},
    {KEY_S, SWITCH_DELAY, KeyAction::SwitchSound},
};

std::uint32_t levelThresholdFor(int level) { return LEVEL_BASE_POINTS << (level - 1); }

float gravityIntervalFor(int level) {
    return static_cast<float>(GRAVITY_BASE) - static_cast<float>(GRAVITY_STEP) * static_cast<float>(level - 1);
}

void playEffect(const Game& game, SoundStream* effect, int channel) {
    FSOUND_Stream_Stop(effect);
    if (!game.soundOn) return;
    FSOUND_Stream_Play(channel, effect);
    FSOUND_SetVolume(channel, EFFECT_VOLUME);
}

void redrawWell(const Game& game) {
    drawBoard(game.board.get());
    drawPiece(game.current.get(), WELL_X + CELL_SIZE * game.position.x, CELL_SIZE * game.position.y);
}

// After each cleared row, and once after a landing without one.
void checkLevelAndRedraw(Game& game) {
    if (static_cast<std::int64_t>(game.state.points) >= game.levelThreshold && game.state.level < MAX_LEVEL) {
        ++game.state.level;
        game.levelThreshold = levelThresholdFor(game.state.level);
    }
    lockScreen();
    drawSidePanel(game.state, game.font.get(), game.next.get());
    drawBoard(game.board.get());
    unlockScreen();
}

// A held key acts once its delay has passed since the last key that acted.
bool keyActs(int scancode, float sinceKey, float delay) { return isKeyDown(scancode) && sinceKey > delay; }

// Every movement stores whether it was a refused step down, so the last one of a pass decides.
void act(Game& game, KeyAction action) {
    switch (action) {
    case KeyAction::MoveLeft:
    case KeyAction::MoveRight:
        game.landed =
            movePiece(game.position, action == KeyAction::MoveLeft ? -1 : 1, 0, game.current.get(), game.board.get());
        game.redraw = true;
        break;
    case KeyAction::Drop:
        game.landed = movePiece(game.position, 0, 1, game.current.get(), game.board.get());
        game.redraw = true;
        game.dropping = true;
        break;
    case KeyAction::Turn:
        rotatePiece(game.current.get(), game.position, game.board.get());
        game.landed = movePiece(game.position, 0, 0, game.current.get(), game.board.get());
        game.redraw = true;
        playEffect(game, game.turnSound.get(), TURN_CHANNEL);  // also when the turn was refused
        break;
    case KeyAction::SwitchMusic:
        toggleMusic(game.music);
        game.musicNotice = true;
        break;
    case KeyAction::SwitchSound:
        game.soundOn = !game.soundOn;
        game.soundNotice = true;
        break;
    }
}

// All keys of a pass use its one sinceKey, so two held keys may both act in one pass.
void readGameKeys(Game& game, float sinceKey) {
    for (const GameKey& key : GAME_KEYS) {
        if (!keyActs(key.scancode, sinceKey, key.delay)) continue;
        act(game, key.action);
        game.lastKeyTime = timerSeconds();
    }
}

void drawNotices(Game& game) {
    if (game.musicNotice) {
        drawText(Screen(), 230, 10, game.music.state == MusicSwitch::StopPending ? "Musik Aus" : "Musik An",
                 game.font.get());
        game.musicNotice = false;
    }
    if (game.soundNotice) {
        drawText(Screen(), 230, 30, game.soundOn ? "Sound An" : "Sound Aus", game.font.get());
        game.soundNotice = false;
    }
}

void drawPauseNotice(Game& game) {
    if (!game.pauseNotice) return;
    if (game.paused)
        for (int i = 0; i < 20; ++i) drawText(Screen(), 370, 10 + 30 * i, "PAUSE", game.font.get());
    game.pauseNotice = false;
}

// With nothing left to draw or move, the next thing the game does by itself is gravity's step,
// unless a key or the music's end comes first. A paused game does nothing by itself at all, whatever
// the pass before it left to draw or land: that waits for its return.
void declareQuiet(const Game& game) {
    if (game.topReached || !musicQuiet(game.music)) return;
    if (game.paused) {
        quietUntil(std::numeric_limits<double>::infinity());
        return;
    }
    if (game.landed || game.dropping || game.redraw) return;
    // A step comes once the float difference exceeds the float interval, never before this time.
    quietUntil(game.lastGravityTime + static_cast<double>(gravityIntervalFor(game.state.level)));
}

// The part of a pass after its landing, on the readings taken at the pass's start.
void finishPass(Game& game) {
    const PassReadings& readings = game.readings;
    if (!game.paused) {
        if (readings.sinceGravity > readings.gravityInterval || game.dropping) {
            game.landed = movePiece(game.position, 0, 1, game.current.get(), game.board.get());
            game.lastGravityTime = timerSeconds();
            game.redraw = true;
        }
        readGameKeys(game, readings.sinceKey);
        drawNotices(game);
    }
    if (keyActs(KEY_P, readings.sinceKey, SWITCH_DELAY)) {
        game.paused = !game.paused;
        game.pauseNotice = true;
        game.lastKeyTime = timerSeconds();
        dropStart();  // this press of Start has acted
    }
    drawPauseNotice(game);
    declareQuiet(game);
    sleepFor(1);
    game.gameOver = game.topReached;
}

// The lowest full row flashes, its first picture shown in this pass; with none left the landing
// is over and its pass goes on.
void clearNextRow(Game& game, int row) {
    if (row != -1) {
        startRowFlash(game.flash, row);
        showFlashPicture(game.flash);
        return;
    }
    game.landed = false;
    finishPass(game);
}

void land(Game& game) {
    game.topReached = stampPiece(game.current.get(), game.position.x, game.position.y, game.board.get());
    game.state.points += POINTS_PER_PIECE;
    game.next = promoteNextPiece(game.next.get(), game.current.get());
    resetPiecePosition(game.position);
    game.dropping = false;
    playEffect(game, game.landingSound.get(), LANDING_CHANNEL);
    const int row = findFullRow(game.board.get());
    if (row == -1) checkLevelAndRedraw(game);
    clearNextRow(game, row);
}

// A pass while a row flashes: its next picture, or once the black row is over, the row removed
// and scored and the next full row's flash.
void flashPass(Game& game) {
    if (!flashShown(game.flash)) {
        showFlashPicture(game.flash);
        return;
    }
    removeRow(game.flash.row, game.board.get());
    game.flash = RowFlash{};
    game.state.points += POINTS_PER_ROW;
    playEffect(game, game.rowSound.get(), ROW_CHANNEL);
    checkLevelAndRedraw(game);
    clearNextRow(game, findFullRow(game.board.get()));
}

}  // namespace

void startGame(Game& game) {
    game.font = buildGameFont();
    game.board = startNewGame(game.state);
    resetPiecePosition(game.position);
    game.next = spawnPiece();
    game.current = spawnPiece();
    drawSidePanel(game.state, game.font.get(), game.next.get());
    drawBoard(game.board.get());
    openMusic(game.music, soundFilePath("game.snd").c_str());
    game.landingSound = openSoundStream(soundFilePath("snd0.snd").c_str());
    game.rowSound = openSoundStream(soundFilePath("snd1.snd").c_str());
    game.turnSound = openSoundStream(soundFilePath("snd2.snd").c_str());
    game.lastGravityTime = timerSeconds();
    game.lastKeyTime = game.lastGravityTime - 1.0;  // every key may act on the first pass
}

void playPass(Game& game) {
    if (game.flash.row != -1) {
        flashPass(game);
        return;
    }
    keepMusicGoing(game.music);
    game.levelThreshold = levelThresholdFor(game.state.level);
    game.readings.gravityInterval = gravityIntervalFor(game.state.level);
    game.readings.sinceKey = static_cast<float>(timerSeconds() - game.lastKeyTime);
    game.readings.sinceGravity = static_cast<float>(timerSeconds() - game.lastGravityTime);
    if (!game.paused) {
        if (game.redraw) {
            lockScreen();
            redrawWell(game);
            game.redraw = false;
            unlockScreen();
        }
        sleepFor(1);
        if (game.landed) {
            land(game);  // goes on with the rest of the pass once its rows are cleared
            return;
        }
    }
    finishPass(game);
}

void endGame(Game& game) {
    dropStart();  // a Start not taken in this game never pauses the next
    game.font.reset();
    game.next.reset();
    game.current.reset();
    game.board.reset();
    stopMusic(game.music);
    for (SoundStream* effect : {game.landingSound.get(), game.rowSound.get(), game.turnSound.get()})
        FSOUND_Stream_Stop(effect);
    closeMusic(game.music);
    game.landingSound.reset();
    game.rowSound.reset();
    game.turnSound.reset();
}
