// SPDX-License-Identifier: MIT

#pragma once

// Internal to platform/gfx: an open file descriptor that is closed when its
// owner is done with it, for the code that reads and writes files with plain
// system calls.

#include <cerrno>

#include <unistd.h>

namespace gfx {

// Closes the descriptor unless it was closed already.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : FFd(fd)
    {
    }
    ~Descriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return FFd; }

    // Closes now, returning 0 or the errno of a failed close, which on some
    // file systems is where a late write error shows.
    int Close()
    {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int FFd;
};

} // namespace gfx
