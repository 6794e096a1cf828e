// The text console, the one way left to tell the player something once the display failed.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/core/graphics.h"

namespace {

termios savedTerminal{};

// Ctrl+C during the wait still ends the program, but not with the terminal left without echo.
void restoreAndEnd(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void tellOnConsole(std::string_view message, std::string_view keyLine) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // Started from a launcher there is nobody to press a key: only a terminal waits.
    if (!isatty(STDIN_FILENO)) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(keyLine.size()), keyLine.data());
    std::fflush(stderr);
    const bool raw = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (raw) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            if (std::signal(signal, restoreAndEnd) == SIG_IGN) std::signal(signal, SIG_IGN);
        termios single = savedTerminal;
        single.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        single.c_cc[VMIN] = 1;
        single.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &single);
    }
    char key = 0;
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

// A terminal program already prints where it was started.
std::FILE* answerStream(bool error) { return error ? stderr : stdout; }
