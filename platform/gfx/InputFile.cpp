// SPDX-License-Identifier: MIT

#include "platform/gfx/InputFile.h"

#include "platform/gfx/DescriptorInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx {

namespace {

// Reads go in steps of this size where the input's size is not known in
// advance (pipes, devices).
constexpr std::size_t kReadStep = std::size_t(64) << 10;

std::string CannotRead(int error)
{
    // Opening a folder read-only succeeds and only the read fails, with EISDIR, so a folder given
    // to ReadWhole as a descriptor gets the same words as in ReadWholeFile.
    return error == EISDIR ? "is a directory" : "cannot read: " + std::string(std::strerror(error));
}

} // namespace

InputTooLarge::InputTooLarge(std::string name, std::size_t limit, std::vector<std::byte> read)
    : ReadError(std::move(name), "input too large (more than " + SizeText(limit) + ")")
    , FRead(std::move(read))
{
}

std::string SizeText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * 1024;
    // A larger unit is used only when it divides the size exactly, so nothing is rounded: 65536
    // gives "64 KiB", 1536 stays "1536 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::vector<std::byte> ReadWhole(int fd, std::size_t limit, const std::string& name)
{
    std::vector<std::byte> bytes;
    // A regular file says how large it is: room for all of it and one byte
    // more, to see its end, is made at once.
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes.reserve(std::min(std::size_t(info.st_size), limit) + 1);
    // A full limit still goes round once more: only another read tells an input of exactly limit
    // bytes from a longer one.
    while (bytes.size() <= limit) {
        const std::size_t have = bytes.size();
        const std::size_t room = bytes.capacity() - have;
        // With limit 100 and 100 bytes held, want is 1, so at most 101 bytes are ever kept.
        const std::size_t want = std::min(room > 0 ? room : kReadStep, limit + 1 - have);
        bytes.resize(have + want);
        const ssize_t got = ::read(fd, bytes.data() + have, want);
        if (got < 0) {
            // Saved at once, since later calls may change errno.
            const int error = errno;
            bytes.resize(have);
            if (error == EINTR)
                continue;
            throw ReadError(name, CannotRead(error));
        }
        // A read may return less than asked; the unused tail is cut off so that size() counts only
        // bytes read.
        bytes.resize(have + std::size_t(got));
        if (got == 0)
            return bytes;
    }
    throw InputTooLarge(name, limit, std::move(bytes));
}

std::vector<std::byte> ReadWholeFile(const std::filesystem::path& path, std::size_t limit)
{
    const std::string name = path.string();
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw ReadError(name, CannotRead(errno));
    // If fstat fails, the check is skipped and ReadWhole reports what the read itself meets.
    struct stat info { };
    if (::fstat(file.Get(), &info) == 0 && S_ISDIR(info.st_mode))
        throw ReadError(name, "is a directory");
    return ReadWhole(file.Get(), limit, name);
}

} // namespace gfx
