#include "tools/skingen/Output.h"
#include "tools/skingen/Preview.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

void PrintUsage()
{
    std::fputs("usage: skingen OUTDIR [--preview FILE.bmp]\n"
               "Writes OUTDIR/skins/NimboCheck{1,4,5,6,8}.bmp and OUTDIR/MainIcon.ico;\n"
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
        if (argc == 4) {
            const std::filesystem::path preview(argv[3]);
            skingen::WriteFiles(preview.parent_path().empty() ? "." : preview.parent_path(),
                { { preview.filename().string(), skingen::EncodeBmpFile(skingen::DrawPreview()) } });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skingen: %s\n", error.what());
        return 1;
    }
    return 0;
}
