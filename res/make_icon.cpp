// Writes the launcher's icon: one 32x32 image with the 16-colour standard palette.
// The picture is drawn below, one character a pixel; '.' is transparent.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Main reads 32 characters from every row without checking, so an edited row must keep that width.
// Characters that ColourOf does not know come out black.
const char *const kPicture[32] = {
    "................................",
    "................................",
    "...........YYYYYYYYYY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "...........YyyyyyyyyY...........",
    "......YYYYYYyyyyyyyyYYYYYY......",
    ".......YyyyyyyyyyyyyyyyyY.......",
    "........YyyyyyyyyyyyyyyY........",
    ".........YyyyyyyyyyyyyY.........",
    "..........YyyyyyyyyyyY..........",
    "...........YyyyyyyyyY...........",
    "..BB........YyyyyyyY........BB..",
    "..BbB........YyyyyY........BbB..",
    "..BbbB........YyyY........BbbB..",
    "..BbbbB........YY........BbbbB..",
    "..BbbbbBBBBBBBBBBBBBBBBBBbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BbbbbbbbbbbbbbbbbbbbbbbbbbbbB.",
    "..BBBBBBBBBBBBBBBBBBBBBBBBBBBBB.",
    "................................",
    "................................",
    "................................",
};

// The standard 16-colour palette, as blue, green, red, reserved.
const uint8_t kPalette[16][4] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

// Returns an index into kPalette. The '.' must give 0, black: where the mask bit is set, the
// colour is combined with the screen by XOR, and only black leaves the background unchanged.
int ColourOf(char c)
{
    switch (c) {
    case 'Y': return 6;  // dark yellow outline
    case 'y': return 11; // yellow arrow
    case 'B': return 4;  // dark blue outline
    case 'b': return 12; // blue tray
    default: return 0;
    }
}

// Icon files are little-endian, so the low byte goes first; Put32 builds on this by writing the
// low half first.
void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.ico\n");
        return 2;
    }
    // A row takes 16 bytes at 4 bits a pixel and 4 bytes in the 1-bit mask. Both are multiples of
    // 4, as bitmap rows must be, so no padding is written. Another size might need some.
    const int size = 32, xorRow = size / 2, andRow = size / 8;
    // Header, palette and both pixel halves: 40 + 64 + 32 * (16 + 4) = 744 bytes.
    const uint32_t imageSize = 40 + sizeof kPalette + size * (xorRow + andRow);

    std::vector<uint8_t> ico;
    Put16(ico, 0); // icon directory: reserved, type 1 (icon), one image
    Put16(ico, 1);
    Put16(ico, 1);
    ico.insert(ico.end(), {size, size, 16, 0}); // width, height, colours, reserved
    Put16(ico, 1);                              // planes
    Put16(ico, 4);                              // bits per pixel
    Put32(ico, imageSize);
    // Where the image starts: after the 6-byte directory and its single 16-byte entry.
    Put32(ico, 6 + 16);

    Put32(ico, 40); // BITMAPINFOHEADER; the height counts the colour and mask halves
    Put32(ico, size);
    Put32(ico, 2 * size);
    Put16(ico, 1);
    Put16(ico, 4);
    // Fills the header up to its 40 bytes. Zero here means uncompressed, and a colour count of
    // zero means the full 16-entry palette.
    for (int i = 0; i < 6; i++)
        Put32(ico, 0);
    ico.insert(ico.end(), &kPalette[0][0], &kPalette[0][0] + sizeof kPalette);

    // Two pixels share a byte, the left one in the high half: "Yy" gives 6 << 4 | 11, or 0x6B.
    for (int y = size - 1; y >= 0; y--) // rows are stored bottom-up
        for (int x = 0; x < size; x += 2)
            ico.push_back(ColourOf(kPicture[y][x]) << 4 | ColourOf(kPicture[y][x + 1]));
    for (int y = size - 1; y >= 0; y--)
        for (int x = 0; x < size; x += 8) {
            uint8_t bits = 0;
            // A set bit means transparent, and the leftmost pixel is the highest bit: "..BB...."
            // gives 0xCF.
            for (int b = 0; b < 8; b++)
                bits |= (kPicture[y][x + b] == '.') << (7 - b);
            ico.push_back(bits);
        }

    std::FILE *out = std::fopen(argv[1], "wb");
    // Closing is checked as well, since buffered bytes may reach the disk only then and fail
    // there.
    if (!out || std::fwrite(ico.data(), 1, ico.size(), out) != ico.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_icon: %s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
