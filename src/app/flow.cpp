// Which screen follows which. Each screen releases what it made before it returns, so the game's
// images and streams are gone before the name entry, and the name entry's before the title.
#include "app/flow.h"

#include "game/game_loop.h"
#include "menu/name_entry.h"
#include "platform/sound.h"

MenuChoice runVisit() {
    const MenuChoice choice = runMainMenu();
    if (choice == MenuChoice::Play) enterHighscore(runGame());
    return choice;
}

void runProgram() {
    while (runVisit() == MenuChoice::Play) {}
    FSOUND_Close();
}
