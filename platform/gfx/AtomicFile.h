// SPDX-License-Identifier: MIT

#pragma once

// Writing a whole file so that a failure loses nothing: the one way the
// programs of this project write their output files.

#include "platform/gfx/Error.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace gfx {

// A file that could not be written: which one, and the system's reason
// ("No space left on device", "is a directory").
class FileError : public Error {
public:
    FileError(std::filesystem::path path, std::string reason)
        : Error("cannot write " + path.string() + ": " + reason)
        , FPath(std::move(path))
        , FReason(std::move(reason))
    {
    }

    const std::filesystem::path& Path() const { return FPath; }
    const std::string& Reason() const { return FReason; }

private:
    std::filesystem::path FPath;
    std::string FReason;
};

// What a symbolic link, a pipe or a device in a file's place stands for.
enum class Links {
    // The place is the user's to choose, as an output named on a command
    // line: a link is followed and its target replaced, and a device, a pipe
    // or another file that is no regular file, which cannot be replaced, is
    // written in place.
    Follow,
    // The place is the program's own, as a cache's file: nothing is written
    // through a link or into a pipe or a device. Whatever stands there is
    // replaced by a regular file (a rename over a link replaces the link,
    // not its target), and what a link led to stays as it was.
    Replace,
};

// How far a write waits for the disk.
enum class Durability {
    // The new content is on the disk before the name points at it, and the
    // rename with it: after a crash the file holds the old or the new content.
    Synced,
    // Neither is waited for, which saves a program the disk's latency (many
    // milliseconds) where it writes a cache on its way to showing a window.
    // Readers still never see a partly written file, but after a crash of the
    // system the file may be empty or cut short: only for files whose readers
    // check that they are whole and can do without them.
    Cache,
};

// Makes the file at path hold exactly these bytes, or leaves it as it was.
//
// The bytes go to a new file in the same folder, which is flushed to the disk
// and only then renamed over the old one, so the file is whole at every
// moment: a full disk, a file-size limit (its signal is held back, so the
// write fails instead of ending the process) or a crash leaves the old
// content, and no temporary file stays behind. A regular file that is
// replaced keeps its permissions; a new one gets those the umask allows. A
// folder in the file's place is refused. Every caller says what a link in
// the file's place means, so that no caller follows one by accident.
//
// Throws FileError on any failure.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes, Links links,
    Durability durability = Durability::Synced);

} // namespace gfx
