// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skingen {

// One file the generator writes, by its path below the output folder, and
// how to draw it: drawing waits until the bytes are asked for, so that a
// caller can take one file without drawing all of them.
struct OutputFile {
    std::string Path;
    std::function<std::vector<std::uint8_t>()> Draw;
};

// The five strips as skins/NimboCheck<n>.bmp and, drawn for denser screens,
// as skins/NimboCheck<n>-<dpi>dpi.png (the pictures of their density sets),
// the icon as MainIcon.ico and,
// for the desktop's icon theme, as icons/<n>x<n>.png at every theme size; the
// same pictures on every run.
std::vector<OutputFile> GenerateFiles();

// Writes each file below the folder, creating the folders it needs. A file
// is replaced only once all of it is written; one that cannot be written
// throws gfx::Error naming it.
void WriteFiles(const std::filesystem::path& folder, const std::vector<OutputFile>& files);

} // namespace skingen
