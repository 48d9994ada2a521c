#pragma once

// Private to platform/gfx: which font file stands for a Windows face name.

#include <string>
#include <string_view>

namespace gfx {

// A face file found for a request, and whether its weight and slant already
// are what was asked for (else the renderer synthesises them).
struct FaceChoice {
    std::string Path;
    int Index = 0; // face index inside the file
    std::string Family; // the family name the file gives
    bool IsBold = false;
    bool IsItalic = false;

    friend bool operator==(const FaceChoice&, const FaceChoice&) = default;
};

// The family group a Windows face name belongs to when it is not installed.
enum class FamilyGroup {
    Sans,
    Serif,
    Mono,
};

// The group a face name falls back to: well-known Windows serif and fixed-pitch
// names give Serif and Mono, anything else Sans.
FamilyGroup FallbackGroupOf(std::string_view name);

// Finds the face for a name through fontconfig. An installed scalable family
// of that name wins; otherwise the name's fallback group decides, trying
// families whose metrics match the Windows fonts first. Results are cached,
// in the process and across runs (see FaceStore.h): a face that an earlier run
// found, with fonts and configuration unchanged since, is found without
// initialising fontconfig.
// Throws gfx::Error when fontconfig knows no usable face at all.
FaceChoice FindFace(std::string_view name, bool bold, bool italic);

} // namespace gfx
