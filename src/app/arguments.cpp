// The command line: what it asks for, and the usage, which names the files of this very build.
#include "app/arguments.h"

#include <cstdio>
#include <string_view>

#include "menu/highscores.h"
#include "platform/core/graphics.h"
#include "platform/files/files.h"

namespace {

// Turns the command line into a go-ahead to play or an answer printed at once. answerArguments
// classifies the arguments through readArguments; for help, thisBuildFiles gathers the paths and
// usageText lays them out. usageText takes the paths as a parameter, so its text depends on
// nothing but what it is given. The version macro must be a string literal, since it is joined to
// the name at compile time.
constexpr char VERSION_LINE[] = "Stapelo " STAPELO_VERSION;
constexpr char SEE_HELP[] = " (Hilfe / help: stapelo --help)\n";

// Umlauts are left out: the text goes to whatever terminal there is, in whatever encoding.
constexpr char KEYS[] = R"(Tasten / keys:
  Leertaste / Space      Spiel starten / start a game (Titelbild / title screen)
  Esc                    Beenden / quit (Titelbild / title screen)
  Links, Rechts / Left, Right     Stein verschieben / move the piece
  Hoch / Up              Stein drehen / turn the piece
  Runter / Down          Stein fallen lassen / drop the piece
  P                      Pause / pause
  M                      Musik an/aus / music on/off
  S                      Soundeffekte an/aus / sound effects on/off
  Ruecktaste / Backspace Zeichen loeschen / delete (Namenseingabe / name entry)
  Enter                  Name fertig / name done (Namenseingabe / name entry)
  Alt+Enter              Fenster oder Vollbild / window or fullscreen
)";

std::string folderName(const std::string& folder) {
    return folder.empty() ? "Arbeitsverzeichnis / working directory" : folder;
}

}  // namespace

// Matches are exact and case-sensitive. The count is settled before argv[1] is read, and a surplus
// argument makes even a valid first one Unknown: "--help x" has an argc of 3.
Request readArguments(int argc, const char* const* argv) {
    if (argc <= 1) return Request::Play;
    if (argc > 2) return Request::Unknown;
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h") return Request::Help;
    if (argument == "--version") return Request::Version;
    return Request::Unknown;
}

std::string usageText(const BuildFiles& files) {
    std::string text = std::string(VERSION_LINE) + R"( - ein Spiel mit fallenden Steinen / a falling-block puzzle game

Aufruf / usage: stapelo [--help | -h | --version]
  Ohne Argumente startet das Spiel / without arguments the game starts.

)" + KEYS + "\nDateien / files:\n";
    text +=
        "  main.snd game.snd snd0.snd snd1.snd snd2.snd   Musik, Effekte / music, effects\n"
        "    gesucht in / looked for in:\n";
    for (const std::string& folder : files.soundFolders) text += "      " + folderName(folder) + "\n";
    text += "  stapelo.hsc   Bestenliste / highscores, gelesen und geschrieben in / kept in:\n      ";
    // Without per-user files no path is printed, only the label folderName also gives an empty
    // entry in the sound list above.
    text +=
        files.perUser ? files.highscoreFile + "\n      ($XDG_DATA_HOME/stapelo/stapelo.hsc)\n" : folderName("") + "\n";
    text += R"(
Umgebung / environment:
  SDL_VIDEODRIVER   Videotreiber / video driver (x11, wayland, ...)
  SDL_AUDIODRIVER   Tonausgabe / sound output (dummy: stumm / silent)
)";
    if (files.perUser) text += "  XDG_DATA_HOME     Ordner der Bestenliste / the highscores' folder\n";
    text += R"(
Status: 0 Ende / done, 1 keine Anzeige / no display,
        2 falsches Argument / wrong argument
)";
    return text;
}

BuildFiles thisBuildFiles() { return {soundFolders(), userFilePath(HIGHSCORE_FILE), userFilesPerUser()}; }

// Returns -1 when the game should start, a value outside the statuses the usage lists; otherwise 0
// for an answered request and 2 for a wrong argument.
int answerArguments(int argc, const char* const* argv) {
    switch (readArguments(argc, argv)) {
    case Request::Play: return -1;
    case Request::Version: std::fprintf(answerStream(false), "%s\n", VERSION_LINE); return 0;
    case Request::Help: std::fputs(usageText(thisBuildFiles()).c_str(), answerStream(false)); return 0;
    // Past one argument the first surplus one is named, so "--help x" reports x. Otherwise argc is
    // exactly 2 and argv[1] exists. SEE_HELP brings the newline.
    case Request::Unknown:
        // One line naming what was not understood; the whole usage is one --help away.
        if (argc > 2)
            std::fprintf(answerStream(true), "stapelo: nur ein Argument / one argument at most: %s%s", argv[2],
                         SEE_HELP);
        else
            std::fprintf(answerStream(true), "stapelo: unbekanntes Argument / unknown argument: %s%s", argv[1],
                         SEE_HELP);
        return 2;
    }
    // Reached only by a value none of the cases names, as each case returns.
    return 2;
}
