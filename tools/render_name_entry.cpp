// Renders the name-entry screen halfway through typing a name, and the highscore panel drawn from
// the file that entry saved, to OUTDIR/name_entry.png and OUTDIR/highscores.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/flow.h"
#include "app/startup.h"
#include "assets/font.h"
#include "menu/highscores.h"
#include "menu/name_entry.h"
#include "platform/headless/headless.h"

#include "command_line.h"
#include "own_folder.h"

int main(int argc, char** argv) {
    takeWords(argc, argv, 1, 1, R"(usage: render_name_entry OUTDIR
Renders the name entry halfway through a name to OUTDIR/name_entry.png, and the highscore panel
drawn from the table it saved to OUTDIR/highscores.png.
)");
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);

    // The entry saves "stapelo.hsc" in the working directory: keep it away from the caller's.
    const OwnFolder own("render");

    headlessReset();
    setupDisplay();
    seedRandom(1.05);
    const std::string name = "J\xFCrgen";  // Jürgen, typed a letter every 150 ms
    for (size_t i = 0; i < name.size(); ++i) headlessTypeText(0.4 + 0.15 * i, std::string(1, name[i]));
    bool saved = false, ok = true;
    headlessOnPause([&](int) {
        // Four letters in, with the cursor showing.
        if (!saved && timerSeconds() >= 0.96) {
            ok = savePng(Screen(), (out / "name_entry.png").string());
            saved = true;
        }
    });
    headlessPressKey(1.8, KEY_ENTER);
    Flow flow;  // the name entry alone, for a game that ended with 7340 points
    flow.scene = Scene::NameEntry;
    flow.game.state = {7340, 4};
    while (flow.scene == Scene::NameEntry) stepFlow(flow);
    headlessOnPause(nullptr);

    OwnedImage font = buildGameFont();
    fillBox(Screen(), 0, 0, 799, 599, 0x00000000);
    showHighscores(font.get());
    font.reset();
    ok = savePng(Screen(), (out / "highscores.png").string()) && ok;
    return ok && saved ? 0 : 1;
}
