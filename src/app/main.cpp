// The process entry: start-up, then one title-screen visit after another until Escape ends it.
#include "app/startup.h"
#include "menu/main_menu.h"

int main() {
    startUp();
    for (;;) runMainMenu();
}
