// Start-up: the order in which the services come up, and the display rule.
#include "app/startup.h"

#include <cstdlib>
#include <string>

#include "platform/core/graphics.h"
#include "platform/sound/sound.h"

namespace {
constexpr int MIX_RATE = 44100;
constexpr int SOUND_CHANNELS = 6;
constexpr int STREAM_BUFFER_MS = 100;
}  // namespace

bool wantsFullscreen(int desktopWidth, int desktopBitsPerPixel) {
    return desktopWidth <= SCREEN_WIDTH || desktopBitsPerPixel < 24;
}

void setupDisplay() {
    const Desktop desktop = queryDesktop();
    openScreen(SCREEN_WIDTH, SCREEN_HEIGHT, wantsFullscreen(desktop.width, desktop.bitsPerPixel));
    if (screenReady()) return;
    closeScreen();
    // The line the player knows first; then, for whoever can mend it, what the system said; and, on
    // a terminal that then waits, what ends the wait.
    std::string message = "Grafikmodus konnte nicht initialisiert werden";
    if (const std::string reason = displayFailure(); !reason.empty()) message += "\n" + reason;
    tellOnConsole(message, "Eine beliebige Taste beendet das Spiel.");
    // A display that never opened is a failure, and the exit status says so.
    std::exit(1);
}

void startUp() {
    initGraphics();
    seedRandom(timerSeconds());
    setWindowTitle("Stapelo");
    FSOUND_Init(MIX_RATE, SOUND_CHANNELS, 0);
    FSOUND_Stream_SetBufferSize(STREAM_BUFFER_MS);
    setupDisplay();
}
