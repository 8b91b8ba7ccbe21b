// The program's entry point: what a runtime start-up does for WinMain, and nothing more. The
// launcher needs no C runtime initialisation of its own (the file calls it makes initialise
// themselves in msvcrt.dll), so it goes without the toolchain's start-up code, half its size.
#include <windows.h>

// The command line after the program's own name, which may be quoted.
static LPSTR CommandTail(LPSTR line)
{
    int quoted = 0;
    for (; *line && (quoted || (*line != ' ' && *line != '\t')); line++)
        if (*line == '"')
            quoted = !quoted;
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
}

extern "C" void WINAPI Start()
{
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWDEFAULT;
    ExitProcess(WinMain(GetModuleHandleA(NULL), NULL, CommandTail(GetCommandLineA()), show));
}
