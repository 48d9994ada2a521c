#include "tools/skingen/Output.h"

#include "platform/gfx/Error.h"
#include "tools/skingen/Icon.h"
#include "tools/skingen/Skins.h"

#include <fstream>

namespace skingen {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void PutU16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

} // namespace

std::vector<OutputFile> GenerateFiles()
{
    std::vector<OutputFile> files;
    for (const Skin skin : kAllSkins)
        files.push_back({ std::string("skins/") + StripFileName(skin), EncodeBmpFile(DrawStrip(skin)) });
    files.push_back({ "MainIcon.ico", EncodeIcon(DrawIcon()) });
    return files;
}

std::vector<std::uint8_t> EncodeBmpFile(const gfx::Bitmap& strip)
{
    const auto pixelBytes = std::uint32_t(strip.Width()) * std::uint32_t(strip.Height()) * 4;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    std::vector<std::uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + pixelBytes);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, kInfoHeaderSize);
    PutU32(out, std::uint32_t(strip.Width()));
    PutU32(out, std::uint32_t(strip.Height()));
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 0);
    PutU32(out, pixelBytes);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = strip.Height() - 1; y >= 0; --y) {
        for (const gfx::Color pixel : strip.Row(y))
            PutU32(out, pixel);
    }
    return out;
}

void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files)
{
    for (const OutputFile& file : files) {
        const std::filesystem::path path = folder / file.Path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw gfx::Error("cannot create " + path.parent_path().string() + ": " + error.message());
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.Bytes.data()), std::streamsize(file.Bytes.size()));
        stream.close();
        if (!stream)
            throw gfx::Error("cannot write " + path.string());
    }
}

} // namespace skingen
