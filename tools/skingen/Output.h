#pragma once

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

// Writes each file below the folder, creating the folders it needs. A file
// is replaced only once all of it is written; one that cannot be written
// throws gfx::Error naming it.
void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files);

} // namespace skingen
