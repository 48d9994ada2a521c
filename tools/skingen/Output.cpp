#include "tools/skingen/Output.h"

#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Error.h"
#include "tools/skingen/Icon.h"
#include "tools/skingen/Skins.h"

#include <span>

namespace skingen {

std::vector<OutputFile> GenerateFiles()
{
    std::vector<OutputFile> files;
    for (const Skin skin : kAllSkins)
        files.push_back({ std::string("skins/") + StripFileName(skin), gfx::EncodeBmp(DrawStrip(skin)) });
    files.push_back({ "MainIcon.ico", EncodeIcon(DrawIcon()) });
    return files;
}

void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files)
{
    for (const OutputFile& file : files) {
        const std::filesystem::path path = folder / file.Path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw gfx::Error("cannot create " + path.parent_path().string() + ": " + error.message());
        gfx::WriteFileAtomically(path, std::as_bytes(std::span(file.Bytes)));
    }
}

} // namespace skingen
