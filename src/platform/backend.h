// What a backend is: every function that each backend (platform/desktop, platform/web,
// platform/headless) defines is listed here, in one place, and after them what the shared code of
// platform/core and platform/files offers the backends. Nothing outside src/platform includes this.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/graphics.h"
#include "platform/core/picture.h"
#include "platform/files/files.h"

// ---- Defined by every backend ----

// Called by the game; what each does is said where the game sees it, in graphics.h and files.h.
void initGraphics();
Desktop queryDesktop();
void setWindowTitle(std::string_view title);
void openScreen(int width, int height, bool fullscreen);
bool screenReady();
Image* Screen();
void closeScreen();
std::string displayFailure();
void lockScreen();
void unlockScreen();
void beginTextEntry();
void endTextEntry();
void runPasses(bool (*pass)());
bool userFilesSettled();

// At the start of every pause of the game (sleepFor, which moves game time on: pacer.cpp): the
// picture of a long pause is shown as it begins; the headless backend tells a test's observer and,
// unpaced, shows every pause's picture.
void pauseBegins(int milliseconds);

// Called by every primitive that drew on the Screen with the part it changed; the backend decides
// when to show it.
void screenDrawn(const PixelRect& area);
// Called by createImage (+1) and destroyImage (-1): the headless backend counts live images.
void imageCountChanged(int delta);
// Moves the window's (or the script's) events that have arrived into the keyboard's queue.
void pumpKeyEvents();
// Writes bytes to an open file, returning how many were written; the headless backend can play
// a disk that fills up.
std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size);
// Reads up to `size` bytes of an open file: how many, or nothing when reading failed (errno says
// why; the file's end is no failure). The headless backend can play a disk whose reads fail.
std::optional<std::size_t> readFromDisk(std::FILE* file, void* bytes, std::size_t size);
// The folder beside the program where a build that is not installed looks for its sound files
// after the working directory: the game's own folder; none for the headless backend unless a test
// sets it, so tests and tools see only their working folder.
std::string programFolder();
// Where the game keeps its own files ("stapelo.hsc"): the working directory (empty), the per-user
// folder of an installed game (installedUserFolder), or the page's folder, which the browser's
// storage keeps.
std::string userFolder();
// The page hands the browser's storage what replaceFile wrote (keepSavedFile), and a change that
// updateFile made (keepUpdatedFile), which the storage makes again on the file it keeps and gives
// to the page's other tabs (web/storage.js); elsewhere the disk has it already and nothing is done.
void keepSavedFile(const std::string& path);
void keepUpdatedFile(const std::string& path, std::size_t limit, const FileChange& change);

// ---- Offered to the backends by the shared code ----

// An image of the platform's own (the Screen, the headless backend's window), outside the
// live-image count, freed by its handle.
void freeImage(Image* image);
struct FreeImage {
    void operator()(Image* image) const { freeImage(image); }
};
using PlatformImage = std::unique_ptr<Image, FreeImage>;
PlatformImage allocateImage(int width, int height, Colour fill);

// The keyboard state and press buffer (keyboard.cpp), fed by a backend's events. Events are queued
// as they arrive and take effect as one batch at the next key query after a pause.
void keyboardReset();
// A press of a set-1 scancode; `repeat` marks the system's auto-repeat of a held key. Keys that
// produce text are buffered by keyboardText instead.
void keyboardPress(int scancode, bool producesText, bool repeat = false);
void keyboardRelease(int scancode);
void keyboardText(std::string_view windows1252);
void keyboardClose();
// A press of Start; a picker step from a pad or the page, pressed or let go (kept only during a
// name entry; Next and Previous repeat while held).
void keyboardStart();
void keyboardPickerStep(PickerStep step, bool down = true);
// Called by every backend's beginTextEntry and endTextEntry.
void keyboardTextEntry(bool on);
// Every pause ends with this: the next key query takes a new batch.
void keyboardPaused();
// A long pause is over (at once where nothing waits, else once the wait after its pass is over):
// what arrived during it is taken now.
void keyboardPauseEnded();
// Nothing held, tapped, kept or arrived and not yet taken, no picker step waiting: a pass that reads
// the keys' state now reads what it would read later, unless an input comes.
bool keyboardIdle();
inline constexpr int LONG_PAUSE_MS = 10;

// UTF-8 to Windows-1252; characters outside that set are dropped.
std::string utf8ToWindows1252(std::string_view utf8);
// One character to Windows-1252; "" when the set has no such character.
std::string windows1252Of(char32_t c);

// The folder the running program lies in, from the system (/proc/self/exe, GetModuleFileName);
// empty where it cannot be known (files_posix.cpp, files_windows.cpp).
std::string executableFolder();
// The per-user folder of an installed game, $XDG_DATA_HOME/stapelo by the XDG rules; empty for a
// game that keeps its files in the working directory (files.cpp).
std::string installedUserFolder();
