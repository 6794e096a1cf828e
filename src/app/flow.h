// The program between start-up and its end: title screen, game and name entry in turn.
#pragma once
#include "game/game_loop.h"
#include "menu/main_menu.h"
#include "menu/name_entry.h"

// Which screen a visit shows; None once the visit is over.
enum class Scene { None, Title, Game, NameEntry };

// One visit: the title screen and, when the player chose to play, a game and its name entry.
// Each screen is started, passed through until it is done, and ended before the next starts.
struct Flow {
    Scene scene = Scene::Title;
    bool started = false;  // the current screen's start has run
    Title title;
    Game game;
    NameEntry entry;
    MenuChoice choice = MenuChoice::Play;  // the title screen's, once it has ended
};

// One step of the visit: the current screen's start, one of its passes, or, once it is done, its
// end, which hands over to the next screen. Called by the program's pass, and by the tests and the
// robot, which look at the screens between two steps.
void stepFlow(Flow& flow);
// The screen of the visit that is being stepped, also while one of its steps pauses; None
// between visits.
Scene runningScene();
// The program's pass, which the platform runs (runPasses): a step of the current visit, and a new
// visit once one ends with a game. False once the player quit on the title screen, after the sound
// layer has closed; the next call starts the program's first visit again.
bool stepProgram();
