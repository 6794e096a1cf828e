// The graphics, input, timer and random services every screen of the game uses.
// The software renderer is shared; a backend (SDL window or headless) is chosen at link time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

using Colour = std::uint32_t;                      // 0xAARRGGBB
inline constexpr Colour MASK_COLOUR = 0xFFFF00FF;  // transparent in a Transparent blit
inline constexpr Colour BLACK = 0x00000000;
inline constexpr Colour WHITE = 0x00FFFFFF;

// The window's drawing surface.
inline constexpr int SCREEN_WIDTH = 800;
inline constexpr int SCREEN_HEIGHT = 600;

// A rectangle of 32-bit pixels in memory, row by row. The Screen is one too.
struct Image {
    int width = 0;
    int height = 0;
    Colour* pixels = nullptr;
};

enum class BlitMode { Copy, Transparent, Xor };

// Coordinates may be fractional: they go to the nearest pixel, halves away from zero.
using Coord = double;

// Images. Every image created is destroyed by its owner, and by nobody else: the handle that
// createImage returns destroys it when it goes; everyone else borrows it as a plain pointer.
void destroyImage(Image* image);  // nullptr is allowed and does nothing
struct ImageDeleter {
    void operator()(Image* image) const { destroyImage(image); }
};
using OwnedImage = std::unique_ptr<Image, ImageDeleter>;
OwnedImage createImage(int width, int height, Colour fill = MASK_COLOUR);

// Primitives; everything is clipped to the target, corners are included.
void setPixel(Image* target, Coord x, Coord y, Colour colour);
std::int64_t getPixel(const Image* target, Coord x, Coord y);  // -1 outside the target
void drawLine(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour);
void drawBox(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour);
void fillBox(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour);
// Copies the region of `source` into `destination` at (0, 0); nothing unless it lies wholly inside.
void grabRegion(const Image* source, Coord x1, Coord y1, Coord x2, Coord y2, Image* destination);
// Copies the whole `source`, or its rectangle (sx1, sy1)-(sx2, sy2) clamped to it, to (x, y).
void blit(Image* target, Coord x, Coord y, const Image* source, BlitMode mode);
void blit(Image* target, Coord x, Coord y, const Image* source, int sx1, int sy1, int sx2, int sy2, BlitMode mode);
// Draws a byte string with a font image (header row, glyphs side by side); returns the pen's end.
int drawText(Image* target, Coord x, Coord y, std::string_view text, const Image* font);
// The width of a text in pixels, how far drawText's pen advances over it: each glyph's width, and
// the glyph height for a code the font has no glyph for; 0 for anything that is not a font image.
int textWidth(const Image* font, std::string_view text);

// The display.
struct Desktop {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};
void initGraphics();
Desktop queryDesktop();
void setWindowTitle(std::string_view title);
void openScreen(int width, int height, bool fullscreen);
bool screenReady();
Image* Screen();     // the 800 x 600 surface of the window, nullptr until openScreen succeeded
void closeScreen();  // gives the display back, for the failure path
// Why the display could not be opened, as the graphics system said, with the video driver it
// tried; empty while nothing failed.
std::string displayFailure();
// Prints a message on the text console and, when that is a terminal, `keyLine` after it, and waits
// for a key.
void tellOnConsole(std::string_view message, std::string_view keyLine);
// Where the usage and the version (`error` false) or an argument error go: standard output and
// error. On Windows, where the game is a windowed program, those lead nowhere unless redirected,
// so a stream not redirected goes to the console of the Command Prompt or PowerShell it was typed
// into instead, if there is one.
std::FILE* answerStream(bool error);
// Drawing between the two is shown at once, at unlockScreen.
void lockScreen();
void unlockScreen();

// Keys by set-1 scancode.
inline constexpr int KEY_ESCAPE = 1;
inline constexpr int KEY_BACKSPACE = 14;
inline constexpr int KEY_TAB = 15;
inline constexpr int KEY_P = 25;
inline constexpr int KEY_ENTER = 28;
inline constexpr int KEY_S = 31;
inline constexpr int KEY_M = 50;
inline constexpr int KEY_SPACE = 57;
inline constexpr int KEY_UP = 72;
inline constexpr int KEY_LEFT = 75;
inline constexpr int KEY_RIGHT = 77;
inline constexpr int KEY_DOWN = 80;

// True while held. A tap shorter than a pass (pressed and released between two batches of
// events) reads true for the pass that takes it, and never later.
bool isKeyDown(int scancode);
// The next buffered press: "" if none, one Windows-1252 character for text, 13/8/9/27 for
// Enter/Backspace/Tab/Escape, "\xFF" plus the scancode for other keys, "\xFFk" for the close button.
std::string readKey();

// Without a keyboard: a gamepad's Start, or the page's, stands for Space, P and Enter together. It
// is kept from its press on: isKeyDown reads those three as held until dropStart, which the game
// calls once P has acted and the screens' hand-over calls between screens, so each press acts
// exactly once, however soon after another key it came, and never on the next screen.
void dropStart();

// The name entry's character picker on a pad or the page's controls, apart from the keyboard's
// keys so that a keyboard player never meets it.
enum class PickerStep { None, Next, Previous, Take, Delete };
// The name entry begins or ends: the page shows its controls for it and lets a tap bring up the
// device's own keyboard. Picker steps are kept (the last 15) only in between; each begins and ends
// with none kept, and with no Start kept either.
void beginTextEntry();
void endTextEntry();
// The next picker step, None when there is none; taken in batches like keys.
PickerStep readPickerStep();

// Pauses; what was drawn outside a batch is shown before a pause of 10 ms or more begins.
void sleepFor(int milliseconds);
double timerSeconds();
// Said by a pass just before a pause: unless an input arrives, nothing it or the passes after it
// draw or play changes before the game's time `seconds`. Holds for that pause only. The desktop
// then sleeps until the display's refresh after it, not at every refresh, so that what the game
// shows is shown when it was, with fewer wake-ups.
void quietUntil(double seconds);

// The program's loop, which the platform owns: runs `pass` again and again, each run paced by the
// platform, until it returns false. The desktop and the headless backend return then; the page
// runs the passes from the browser's animation frames and ends the program there, with status 0.
void runPasses(bool (*pass)());

void seedRandom(double seed);
double randomUnit();         // uniform in [0, 1), never 1
int randomBelow(int count);  // 0 to count - 1, each as likely: floor(randomUnit() * count)
