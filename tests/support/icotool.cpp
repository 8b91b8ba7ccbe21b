/*
 * Writes a PNG file into dir for each size and has icotool join them into one icon, throwing with
 * its error output when it fails. The PNG files stay in dir beside the icon.
 */
#include <stdexcept>

#include "icon_files.h"
#include "pack_tool.h"

namespace packtest {

fs::path MakeIco(const fs::path &dir, const std::string &name, const std::vector<unsigned> &bitmapSizes,
                 const std::vector<unsigned> &pngSizes)
{
    fs::path ico = dir / name;
    std::vector<std::string> args{"icotool", "-c", "-o", ico.string()};
    unsigned seed = static_cast<unsigned>(name.size());
    for (const auto *sizes : {&bitmapSizes, &pngSizes})
        for (unsigned size : *sizes) {
            fs::path png = dir / (name + "-" + std::to_string(size) + ".png");
            WriteBytes(png, Png(size, seed++));
            // icotool keeps a --raw= file as PNG data and turns the others into bitmaps.
            args.push_back((sizes == &pngSizes ? "--raw=" : "") + png.string());
        }
    RunResult made = RunProgram(args);
    if (made.status != 0)
        throw std::runtime_error("icotool failed: " + made.err);
    return ico;
}

} // namespace packtest
