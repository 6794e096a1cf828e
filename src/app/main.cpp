// The process entry: the command line first (help and version start nothing), then start-up, then
// the title screen and its games until the player quits.
#include "app/arguments.h"
#include "app/flow.h"
#include "app/startup.h"
#include "platform/core/graphics.h"

int main(int argc, char** argv) {
    if (const int status = answerArguments(argc, argv); status >= 0) return status;
    startUp();
    runPasses(stepProgram);
    return 0;
}
