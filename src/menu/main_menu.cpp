// The title screen: for now a black screen that ends the program on Escape.
#include "menu/main_menu.h"

#include <cstdlib>

#include "platform/graphics.h"
#include "platform/sound.h"

void runMainMenu() {
    lockScreen();
    fillBox(Screen(), 0, 0, 799, 599, 0x00000000);
    unlockScreen();
    for (;;) {
        if (isKeyDown(KEY_ESCAPE)) {
            FSOUND_Close();
            std::exit(0);
        }
        sleepFor(1);
    }
}
