// SPDX-License-Identifier: MIT

#include "platform/gfx/AtomicFile.h"

#include "platform/gfx/DescriptorInternal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx {

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666; // narrowed by the umask

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// Holds SIGXFSZ back in this thread while it lives. A write past the
// file-size limit then fails with EFBIG instead of ending the process, and
// the signal it raised is taken out of the way before the old mask returns.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&FSignal);
        sigaddset(&FSignal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &FSignal, &FPrevious);
    }

    ~FileSizeSignalHeld()
    {
        // A signal that was held already before is someone else's to take.
        if (!sigismember(&FPrevious, SIGXFSZ)) {
            const timespec now {};
            while (sigtimedwait(&FSignal, nullptr, &now) == SIGXFSZ) { }
        }
        pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
    }

    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t FSignal {};
    sigset_t FPrevious {};
};

// Writes everything, going on after partial writes and interruptions;
// returns 0 or the errno of the write that failed.
int WriteAll(int fd, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes = bytes.subspan(std::size_t(written));
    }
    return 0;
}

// Devices and pipes have no content to keep: they are written as they are.
void WriteInPlace(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw FileError(path, SystemReason(errno));
    if (const int error = WriteAll(file.Get(), bytes))
        throw FileError(path, SystemReason(error));
    if (const int error = file.Close())
        throw FileError(path, SystemReason(error));
}

// A name in the folder that no file has yet, made ours by creating the file;
// the descriptor and the name, or the errno of the last failed attempt.
struct TemporaryFile {
    int Fd = -1;
    std::filesystem::path Path;
};

TemporaryFile CreateTemporary(const std::filesystem::path& target, int& error)
{
    static std::atomic<unsigned> counter { 0 };
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Built by appending: GCC 12 misreads "." + a temporary string as an
        // overlapping copy once optimised.
        std::string name = ".";
        name.append(target.filename().string())
            .append(".")
            .append(std::to_string(::getpid()))
            .append(".")
            .append(std::to_string(counter.fetch_add(1)))
            .append(".tmp");
        const std::filesystem::path candidate = folder.empty() ? std::filesystem::path(name) : folder / name;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
        if (fd >= 0)
            return { fd, candidate };
        error = errno;
        if (error != EEXIST)
            break;
    }
    return {};
}

} // namespace

void WriteFileAtomically(
    const std::filesystem::path& path, std::span<const std::byte> bytes, Links links, Durability durability)
{
    const bool synced = durability == Durability::Synced;
    const FileSizeSignalHeld held;

    // The file the rename replaces, and whether a regular file stands there
    // now, whose permissions the new one keeps.
    std::filesystem::path target = path;
    struct stat existing { };
    bool exists = false;
    if (links == Links::Follow) {
        exists = ::stat(path.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            throw FileError(path, "is a directory");
        if (exists && !S_ISREG(existing.st_mode)) {
            WriteInPlace(path, bytes);
            return;
        }
        struct stat link { };
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // The link stays; what it points to gets the new content.
            std::error_code error;
            target = std::filesystem::weakly_canonical(path, error);
            if (error)
                throw FileError(path, error.message());
        }
    } else {
        // The place itself, never what a link there points to: the rename
        // puts the new file in place of a link, a pipe or a device alike.
        exists = ::lstat(path.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            throw FileError(path, "is a directory");
        exists = exists && S_ISREG(existing.st_mode);
    }

    int error = 0;
    TemporaryFile temporary = CreateTemporary(target, error);
    if (temporary.Fd < 0)
        throw FileError(path, SystemReason(error));
    Descriptor file(temporary.Fd);
    const auto fail = [&](int code) {
        ::unlink(temporary.Path.c_str());
        throw FileError(path, SystemReason(code));
    };

    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        fail(errno);
    if (const int code = WriteAll(file.Get(), bytes))
        fail(code);
    // On the disk before the name points at it: after a crash the name holds
    // the old content or the whole new one, never an empty file.
    if (synced && ::fsync(file.Get()) != 0)
        fail(errno);
    if (const int code = file.Close())
        fail(code);
    if (::rename(temporary.Path.c_str(), target.c_str()) != 0)
        fail(errno);
    if (!synced)
        return;

    // The rename itself reaches the disk with the folder. A folder that
    // cannot be synced changes nothing for the reader, so this is not checked.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        ::fsync(directory.Get());
}

} // namespace gfx
