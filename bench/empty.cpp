// An empty Windows program, built like the launcher, start-up included: its run under Wine is the start-up
// floor that every launcher run pays before its own first call.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
