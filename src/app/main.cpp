// The process entry: start-up, then the title screen and its games until the player quits.
#include "app/flow.h"
#include "app/startup.h"

int main() {
    startUp();
    runProgram();
    return 0;
}
