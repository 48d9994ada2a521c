// SPDX-License-Identifier: MIT

#include "tools/skingen/Output.h"

#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/Png.h"
#include "tools/skingen/Icon.h"
#include "tools/skingen/Skins.h"

#include <span>

namespace skingen {

// Builds the list of output files and writes such a list to disk. Each entry pairs a relative path
// with a function that draws and encodes the bytes, so building the list draws nothing. Writing
// takes the entries in order and finishes one file before it draws the next.
std::vector<OutputFile> GenerateFiles()
{
    std::vector<OutputFile> files;
    for (const Skin skin : kAllSkins) {
        // The skin is captured by value because the function runs after the loop variable is gone.
        files.push_back(
            { std::string("skins/") + StripFileName(skin), [skin] { return gfx::EncodeBmp(DrawStrip(skin)); } });
        for (const int density : kDensities) {
            if (density != kBaseDensity)
                files.push_back({ std::string("skins/") + DensityFileName(skin, density),
                    [skin, density] { return gfx::EncodePng(DrawStrip(skin, density), gfx::PngAlpha::Keep); } });
        }
    }
    files.push_back({ "MainIcon.ico", [] { return EncodeIcon(DrawIcon()); } });
    for (const int size : kThemeIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        files.push_back(
            { "icons/" + name + ".png", [size] { return gfx::EncodePng(DrawThemeIcon(size), gfx::PngAlpha::Keep); } });
    }
    return files;
}

void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files)
{
    for (const OutputFile& file : files) {
        const std::filesystem::path path = folder / file.Path;
        // With an error code the call reports failure without throwing, so it can become a
        // gfx::Error naming the folder; an existing folder is no error.
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw gfx::Error("cannot create " + path.parent_path().string() + ": " + error.message());
        // If drawing throws here, the files written earlier stay.
        const std::vector<std::uint8_t> bytes = file.Draw();
        // The folder is the one the user named; a link in it is followed, as
        // a link in a checked-out tree should be.
        gfx::WriteFileAtomically(path, std::as_bytes(std::span(bytes)), gfx::Links::Follow);
    }
}

} // namespace skingen
