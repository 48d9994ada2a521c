// SPDX-License-Identifier: MIT

#include "platform/gfx/InputFile.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// These tests check that an input is read whole up to a limit and refused beyond it, whether it is
// a file, a device or a pipe. ReadWholeFile takes a path and ReadWhole an open descriptor with a
// name for messages; both throw errors that carry the name and a reason. The limit is small, so
// that inputs around it cost little, and its size appears in the expected messages as "100 bytes".
constexpr std::size_t kLimit = 100;

TEST(SizeText, NamesTheLargestWholeUnit)
{
    // A unit is used when the size is a whole multiple of it. 1536 KiB is one and a half MiB and
    // so stays in KiB, 1000 is no multiple of 1024 and stays in bytes, and 1 alone takes the
    // singular.
    const struct {
        std::size_t bytes;
        const char* text;
    } cases[] = {
        { std::size_t(64) << 20, "64 MiB" },
        { std::size_t(1536) << 10, "1536 KiB" },
        { 1024, "1 KiB" },
        { 1000, "1000 bytes" },
        { 1, "1 byte" },
        { 0, "0 bytes" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfx::SizeText(c.bytes), c.text) << c.bytes;
}

class InputFileTest : public ::testing::Test {
protected:
    // The stream is closed before the path is returned, so the file has its full size when a
    // reader opens it.
    fs::path FileOf(const std::string& name, std::size_t size) const
    {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    const test_support::TemporaryFolder temporary { "nimbo-input" };
    const fs::path folder = temporary.Path();
};

TEST_F(InputFileTest, AnInputUpToTheLimitIsReadWhole)
{
    // The limit itself is still allowed, and an empty file gives an empty vector rather than an
    // error.
    for (const std::size_t size : { std::size_t(0), std::size_t(1), kLimit }) {
        SCOPED_TRACE(size);
        const std::vector<std::byte> bytes = gfx::ReadWholeFile(FileOf("file", size), kLimit);
        EXPECT_EQ(bytes, std::vector<std::byte>(size, std::byte('x')));
    }
}

// Past the limit, reading stops one byte beyond it, however much more there
// is: a device that never ends included.
TEST_F(InputFileTest, AnInputPastTheLimitIsRefusedAfterOneByteMore)
{
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        { "OneByteMore", FileOf("more", kLimit + 1) },
        { "MuchMore", FileOf("much", 100 * kLimit) },
        { "EndlessDevice", "/dev/zero" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            gfx::ReadWholeFile(c.path, kLimit);
            ADD_FAILURE() << "read whole";
        } catch (const gfx::InputTooLarge& error) {
            EXPECT_EQ(error.Name(), c.path.string());
            EXPECT_EQ(error.Reason(), "input too large (more than 100 bytes)");
            EXPECT_EQ(std::string(error.what()), c.path.string() + ": input too large (more than 100 bytes)");
            // The error hands over what was read: 101 bytes, the last of which proves that the
            // input goes on past the limit.
            EXPECT_EQ(error.Read().size(), kLimit + 1);
        }
    }

    // With a descriptor of the test's own, the offset can be asked afterwards: of the 1000 bytes,
    // 101 may have been taken.
    const int fd = ::open(FileOf("stream", 10 * kLimit).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_THROW(gfx::ReadWhole(fd, kLimit, "stream"), gfx::InputTooLarge);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), off_t(kLimit + 1)) << "read further than needed";
    ::close(fd);
}

// A pipe gives its bytes in pieces of its own choosing; all of them arrive.
TEST_F(InputFileTest, APipeIsReadToItsEnd)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string sent(kLimit, 'p');
    // Fourteen pieces of 7 bytes and a last one of 2 make the 100. They are written before anyone
    // reads, which works because so few bytes fit into the pipe's buffer.
    for (std::size_t at = 0; at < sent.size(); at += 7)
        ASSERT_GT(::write(ends[1], sent.data() + at, std::min<std::size_t>(7, sent.size() - at)), 0);
    ::close(ends[1]);
    // The writing end had to be closed first; while it is open, a reader waits for more instead of
    // seeing the end.
    const std::vector<std::byte> bytes = gfx::ReadWhole(ends[0], kLimit, "pipe");
    ::close(ends[0]);
    EXPECT_EQ(bytes, std::vector<std::byte>(kLimit, std::byte('p')));
}

TEST_F(InputFileTest, AnInputThatCannotBeReadIsNamedWithTheReason)
{
    fs::create_directory(folder / "folder");
    const struct {
        const char* name;
        fs::path path;
        // On Linux a folder can be opened for reading and fails when it is read, so it has a
        // reason of its own, without "cannot read".
        const char* reason;
    } cases[] = {
        { "Missing", folder / "absent", "cannot read: No such file or directory" },
        { "Folder", folder / "folder", "is a directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            gfx::ReadWholeFile(c.path, kLimit);
            ADD_FAILURE() << "read";
        } catch (const gfx::InputTooLarge&) {
            // Handlers are tried in order, so this one stands before the more general ReadError.
            ADD_FAILURE() << "refused as too large";
        } catch (const gfx::ReadError& error) {
            EXPECT_EQ(error.Name(), c.path.string());
            EXPECT_EQ(error.Reason(), c.reason);
        }
    }
}

} // namespace
