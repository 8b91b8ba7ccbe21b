// The example's setup program: it copies message.txt, found beside itself, to
// setup-done.txt, which shows that it ran and that its files came with it.
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main()
{
    char message[MAX_PATH], done[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, message, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    char *name = strrchr(message, '\\') + 1;
    size_t dirLength = name - message;
    if (dirLength + sizeof "setup-done.txt" > MAX_PATH)
        return 2;
    strcpy(name, "message.txt");
    memcpy(done, message, dirLength);
    strcpy(done + dirLength, "setup-done.txt");

    FILE *in = fopen(message, "rb");
    if (!in)
        return 3;
    FILE *out = fopen(done, "wb");
    if (!out)
        return 3;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        fwrite(buffer, 1, got, out);
    fclose(in);
    return fclose(out) == 0 ? 0 : 3;
}
