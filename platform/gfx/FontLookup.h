// SPDX-License-Identifier: MIT

#pragma once

// Private to platform/gfx: which font file stands for a Windows face name.

#include "platform/gfx/Error.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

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

class FaceStore;

// Finds the face for a Windows face name through fontconfig. An installed
// scalable family of that name wins; otherwise the name's fallback group
// decides, trying families whose metrics match the Windows fonts first.
// Answers are kept in the process and across runs, in a faces store (see
// FaceStore.h): a face that an earlier run found, with fonts and
// configuration unchanged since, is found without initialising fontconfig.
// One finder serves the process; a test makes its own with a store of its
// own. A finder may be used from several threads.
class FaceFinder {
public:
    // An empty path keeps answers in the process only.
    explicit FaceFinder(std::filesystem::path storeFile);
    ~FaceFinder();
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // The process's finder, with its store in the user's cache folder.
    static FaceFinder& OfProcess();

    // The face for the name. Throws gfx::Error when fontconfig knows no
    // usable face at all.
    FaceChoice Find(std::string_view name, bool bold, bool italic);

    // Finds the face for the name and gives it to load, which opens it and
    // throws gfx::Error when it cannot. A face that cannot be loaded must not
    // leave the program without text at every start: the store can name a
    // file that was deleted, damaged or replaced by something that is no
    // font while the stamp of what it watches still holds. So when load
    // fails, the store is dropped, fontconfig is asked again, and its answer
    // is stored anew and loaded; only when fontconfig gives the same face
    // again does load's error stand.
    template <typename Load>
    auto Open(std::string_view name, bool bold, bool italic, Load load) -> decltype(load(FaceChoice {}))
    {
        const FaceChoice choice = Find(name, bold, italic);
        try {
            return load(choice);
        } catch (const Error&) {
            const std::optional<FaceChoice> again = FindAgain(name, bold, italic, choice);
            if (!again)
                throw;
            return load(*again);
        }
    }

private:
    // Forgets every answer kept, in the process and in the store, and asks
    // fontconfig; nothing when it gives the face that failed.
    std::optional<FaceChoice> FindAgain(std::string_view name, bool bold, bool italic, const FaceChoice& failed);
    FaceStore& Store();

    std::mutex FMutex;
    std::filesystem::path FStoreFile;
    std::map<std::tuple<std::string, bool, bool>, FaceChoice> FFound;
    std::unique_ptr<FaceStore> FStore; // read at the first face not found in the process
};

} // namespace gfx
