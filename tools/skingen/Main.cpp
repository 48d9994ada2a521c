#include "platform/gfx/Png.h"
#include "tools/skingen/Output.h"
#include "tools/skingen/Preview.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

void PrintUsage()
{
    std::fputs("usage: skingen OUTDIR [--preview FILE.png]\n"
               "Writes OUTDIR/skins/NimboCheck{1,4,5,6,8}.bmp, OUTDIR/MainIcon.ico and\n"
               "OUTDIR/icons/NxN.png (the icon at the desktop's sizes);\n"
               "with --preview also a sheet that shows them enlarged.\n",
        stderr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
        PrintUsage();
        return 2;
    }
    try {
        skingen::WriteFiles(argv[1], skingen::GenerateFiles());
        if (argc == 4)
            gfx::WritePng(skingen::DrawPreview(), argv[3], gfx::PngAlpha::Opaque);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skingen: %s\n", error.what());
        return 1;
    }
    return 0;
}
