// The tool's start before its window, built alone for the Windows tests: the command
// line read as the tool reads it and answered as it answers (tests/windows/test_commandline.cpp
// starts it with accented and non-ANSI arguments). Exits 100 where the window would open.

#include "app/CommandLine.h"

int main(int argc, char* argv[]) {
    if (const auto status = orvelin::answerProcessCommandLine(argc, argv))
        return *status;
    return 100;
}
