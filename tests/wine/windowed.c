/* windowed.exe PROGRAM [ARGUMENTS]: starts a windowed program as the Command Prompt does on
   Windows: in the same console, handing on standard handles that were redirected (a file, a pipe)
   and not the console's own, which a windowed program does not get there. Wine's cmd hands on
   the console's too, so without this a console test under Wine would see output that Windows'
   Command Prompt never shows. Ends with the program's exit status. */
#include <windows.h>

static HANDLE handedOn(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode;
    return GetConsoleMode(handle, &mode) ? NULL : handle;
}

int main(void) {
    /* The command line after this program's own name. */
    wchar_t* rest = GetCommandLineW();
    if (*rest == L'"') {
        ++rest;
        while (*rest && *rest != L'"') ++rest;
        if (*rest) ++rest;
    } else {
        while (*rest && *rest != L' ' && *rest != L'\t') ++rest;
    }
    while (*rest == L' ' || *rest == L'\t') ++rest;

    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handedOn(STD_INPUT_HANDLE);
    startup.hStdOutput = handedOn(STD_OUTPUT_HANDLE);
    startup.hStdError = handedOn(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started;
    if (!CreateProcessW(NULL, rest, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started)) return 127;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    return (int)status;
}
