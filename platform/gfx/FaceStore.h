// SPDX-License-Identifier: MIT

#pragma once

// Private to platform/gfx: the faces that earlier runs found, kept in the
// user's cache folder. Initialising fontconfig (reading and parsing every one
// of its configuration files) is most of a program's start; a start whose
// fonts and font configuration are as they were when a face was found takes
// that face from here and never initialises fontconfig at all.

#include "platform/gfx/FontLookup.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// One watched file or folder as it was: absent, or its size, inode and the
// times of its last change. A folder's modification time changes whenever
// something is added to it, removed from it or renamed in it; a file's when
// it is written.
struct PathState {
    std::string Path;
    bool Exists = false;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    std::uint64_t Size = 0;
    std::uint64_t Inode = 0;

    // The path as it is now.
    static PathState Of(std::string path);

    friend bool operator==(const PathState&, const PathState&) = default;
};

// One environment variable that fontconfig reads, and its value (nothing
// when it is not set).
struct EnvironmentValue {
    std::string Name;
    std::optional<std::string> Value;

    friend bool operator==(const EnvironmentValue&, const EnvironmentValue&) = default;
};

// Everything fontconfig's answers depended on: the environment variables it
// reads (which configuration, which language) and the state of its
// configuration files, of its font folders and of the face files found.
struct FaceStamp {
    std::vector<EnvironmentValue> Environment;
    std::vector<PathState> Paths;

    // The stamp of these paths and of the environment, as they are now.
    static FaceStamp Take(const std::vector<std::string>& paths);
    // Whether everything is still as it was when the stamp was taken.
    bool Holds() const;

    friend bool operator==(const FaceStamp&, const FaceStamp&) = default;
};

// A face found for a request.
struct StoredFace {
    std::string Name;
    bool Bold = false;
    bool Italic = false;
    FaceChoice Choice;

    friend bool operator==(const StoredFace&, const StoredFace&) = default;
};

struct FaceStoreContent {
    FaceStamp Stamp;
    std::vector<StoredFace> Faces;

    friend bool operator==(const FaceStoreContent&, const FaceStoreContent&) = default;
};

// The store's text: one record a line, fields separated by tabs. Formatting
// gives nothing when a value holds a tab, a line break or a zero byte (such a
// face is simply not stored); parsing gives nothing for any text but a whole
// store of this version.
std::optional<std::string> FormatFaceStore(const FaceStoreContent& content);
std::optional<FaceStoreContent> ParseFaceStore(std::string_view text);

// An environment variable's value when it is an absolute path; a relative
// value counts as none, as freedesktop.org's base directory rules ask.
std::optional<std::string> AbsolutePathVariable(const char* name);

// One of the user's base folders: the variable's folder, else the one below
// $HOME; empty when neither is an absolute path.
std::string UserFolder(const char* variable, std::string_view belowHome);

// The store's file. It is only ever a cache: a store that is missing,
// unreadable, damaged or out of date holds no faces, and one that cannot be
// written stays as it was; neither is an error for the program.
class FaceStore {
public:
    explicit FaceStore(std::filesystem::path file);

    // "nimbocheck/faces" in the user's cache folder ($XDG_CACHE_HOME, else
    // ~/.cache); empty when there is none.
    static std::filesystem::path DefaultFile();

    // Reads the file and keeps its faces if its stamp still holds.
    void Load();
    std::optional<FaceChoice> Find(std::string_view name, bool bold, bool italic) const;
    // Adds a face that fontconfig found, whose answers depend on the watched
    // paths (the face files are watched too), and replaces the file with one
    // that holds it.
    void Remember(std::string_view name, bool bold, bool italic, const FaceChoice& choice,
        const std::vector<std::string>& watched);
    // Forgets every face, and removes the file that held them: for a store
    // that named a face that could not be loaded. A link in the file's place
    // is removed, never what it points to.
    void Drop();

private:
    std::filesystem::path FFile;
    FaceStoreContent FContent;
};

} // namespace gfx
