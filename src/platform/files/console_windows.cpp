// The Windows console: the display failure told on the console the game was started from, or in a
// message box when it has none (started from Explorer, as a player usually does); and the console
// of the Command Prompt or PowerShell for the command line's answers.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/graphics.h"

namespace {

std::wstring fromWindows1252(std::string_view text) {
    const int length = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Whether the standard handle leads somewhere: a file or a pipe it was redirected to, or a console.
// A windowed program started from a console without redirection has none.
bool leadsSomewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the program it was started from; false where it has none (Explorer). One
// attached already serves (Wine attaches a windowed program to its parent's).
bool onStartingConsole() {
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    return attached;
}

// A stream of its own onto the console: reopening standard output onto it fails in C libraries
// that gave a windowed program's stream no descriptor at all (Wine's).
std::FILE* consoleStream() {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_TEXT);
    return descriptor >= 0 ? _fdopen(descriptor, "w") : nullptr;
}

std::FILE* streamFor(DWORD which, std::FILE* standard) {
    if (leadsSomewhere(which) || !onStartingConsole()) return standard;
    std::FILE* console = consoleStream();
    return console ? console : standard;
}

}  // namespace

std::FILE* answerStream(bool error) {
    // Made once each, and left to the end of the program to be flushed and closed.
    static std::FILE* const output = streamFor(STD_OUTPUT_HANDLE, stdout);
    static std::FILE* const errors = streamFor(STD_ERROR_HANDLE, stderr);
    return error ? errors : output;
}

void tellOnConsole(std::string_view message, std::string_view keyLine) {
    // Redirected or on a console, standard error keeps the line for whoever reads it.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(keyLine.size()), keyLine.data());
        std::fflush(stderr);
        FlushConsoleInputBuffer(input);
        INPUT_RECORD record{};
        DWORD read = 0;
        while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
        return;
    }
    if (GetConsoleWindow() != nullptr) return;
    // No console: a message box waits until the player closes it. Where none can be shown (no
    // desktop at all) it returns at once, so the program never hangs unseen.
    const std::wstring text = fromWindows1252(message);
    MessageBoxW(nullptr, text.c_str(), L"Stapelo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}
