#pragma once

#include "platform/gfx/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skingen {

// One file the generator writes, by its path below the output folder.
struct OutputFile {
    std::string Path;
    std::vector<std::uint8_t> Bytes;
};

// The five strips as skins/NimboCheck<n>.bmp and the icon as MainIcon.ico,
// the same bytes on every run.
std::vector<OutputFile> GenerateFiles();

// A 32-bit BMP file with bottom-up rows and no colour table.
std::vector<std::uint8_t> EncodeBmpFile(const gfx::Bitmap& strip);

// Writes each file below the folder, creating the folders it needs; throws
// gfx::Error naming the file when one cannot be written.
void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files);

} // namespace skingen
