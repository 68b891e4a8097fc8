// Stands in for the Arduino IDE in the Windows tests: a process that just stays alive
// until the test ends it (at most a minute, so a failed test leaves nothing behind).

#include <windows.h>

int main() {
    Sleep(60 * 1000);
    return 0;
}
