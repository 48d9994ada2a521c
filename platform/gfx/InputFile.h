// SPDX-License-Identifier: MIT

#pragma once

// Reading a whole input no larger than its reader can use: the one way the
// programs of this project read their input files, so that an endless input
// (/dev/zero, a pipe that never ends) or a huge one ends in a clear error
// instead of taking the machine's memory.

#include "platform/gfx/Error.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace gfx {

// An input that could not be read: its name and the reason ("is a
// directory", "cannot read: Permission denied", "input too large (more than
// 64 MiB)"). The message is the name and the reason.
class ReadError : public Error {
public:
    ReadError(std::string name, std::string reason)
        : Error(name + ": " + reason)
        , FName(std::move(name))
        , FReason(std::move(reason))
    {
    }

    const std::string& Name() const { return FName; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FName;
    std::string FReason;
};

// An input larger than its limit. It keeps what was read (the limit and one
// byte more), for a caller that shows how the input starts.
class InputTooLarge : public ReadError {
public:
    InputTooLarge(std::string name, std::size_t limit, std::vector<std::byte> read);

    const std::vector<std::byte>& Read() const { return FRead; }

private:
    std::vector<std::byte> FRead;
};

// A size for people: "64 MiB", "12 KiB", "100 bytes".
std::string SizeText(std::size_t bytes);

// Reads an open descriptor to its end, but never more than limit bytes and
// one beyond them, which is all it takes to know that the input is too
// large. Interrupted reads go on. name is what the errors call the input.
// Throws InputTooLarge past the limit, ReadError when a read fails.
std::vector<std::byte> ReadWhole(int fd, std::size_t limit, const std::string& name);

// Opens the file and reads it as ReadWhole does; errors name the path. A
// folder is refused as "is a directory".
std::vector<std::byte> ReadWholeFile(const std::filesystem::path& path, std::size_t limit);

} // namespace gfx
