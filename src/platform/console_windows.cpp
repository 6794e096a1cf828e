// The Windows console: the display failure told on the console the game was started from, or in a
// message box when it has none (started from Explorer, as a player usually does); and the console
// of the Command Prompt or PowerShell for the command line's answers.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/graphics.h"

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

}  // namespace

void useStartingConsole() {
    const bool output = leadsSomewhere(STD_OUTPUT_HANDLE), error = leadsSomewhere(STD_ERROR_HANDLE);
    if (output && error) return;
    // Started from Explorer there is no console to attach to, and none is made: nothing is printed,
    // as before.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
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
