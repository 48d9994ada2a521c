// SPDX-License-Identifier: MIT

#include "platform/gfx/AtomicFile.h"

#include "tests/support/Child.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks atomic file writing against a real folder: the bytes, the permission bits, the kind of
// file left at the path and the names left beside it. Each test starts from a fresh temporary
// folder with one old file, calls the writer, and reads the result back with the small helpers
// here. Comparing the whole folder listing is what reveals a leftover temporary file. The umask
// and the file-size limit belong to the whole process, so tests that change them put them back.
std::vector<std::byte> BytesOf(const std::string& text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return { first, first + text.size() };
}

std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Links and pipes are listed under their own names, without being followed. The set sorts the
// names, so a comparison does not depend on the order in which the folder yields them.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Follows links, so a link reports its target's mode. When stat fails, the zeroed info makes the
// result 0 besides the recorded failure.
mode_t ModeOf(const fs::path& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permissions together with set-user-ID, set-group-ID
    // and sticky: a regular file's 0100644 becomes 0644.
    return info.st_mode & 07777;
}

// A file-size limit for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FPrevious);
        rlimit limit = FPrevious;
        // Only the soft limit changes. With the hard limit left as it was, the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FPrevious); }

private:
    rlimit FPrevious {};
};

// A folder of its own for each test, holding one old file "out".
class AtomicFileTest : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of the statement, so the old content is on
    // file before the test body runs.
    void SetUp() override { std::ofstream(folder / "out", std::ios::binary) << kOld; }

    static constexpr const char* kOld = "old content\n";
    const test_support::TemporaryFolder temporary { "nimbo-atomic" };
    // Initialised from the member above, so the two must stay in this order.
    const fs::path folder = temporary.Path();
};

TEST_F(AtomicFileTest, NewFileHoldsTheBytesWithThePermissionsTheUmaskAllows)
{
    // A fixed mask makes the expected mode independent of the caller's environment: 0666 without
    // 022 is 0644.
    const mode_t mask = ::umask(022);
    gfx::WriteFileAtomically(folder / "new", BytesOf("new content"), gfx::Links::Follow);
    ::umask(mask);
    EXPECT_EQ(Contents(folder / "new"), "new content");
    EXPECT_EQ(ModeOf(folder / "new"), mode_t(0644));
    EXPECT_EQ(Listing(folder), (std::set<std::string> { "new", "out" }));
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissionsAndALinkStaysALink)
{
    fs::permissions(folder / "out", fs::perms(0640));
    // The relative target is resolved from the link's own folder, so it means the old file there.
    fs::create_symlink("out", folder / "link");
    gfx::WriteFileAtomically(folder / "link", BytesOf("through the link"), gfx::Links::Follow);
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(Contents(folder / "out"), "through the link");
    EXPECT_EQ(ModeOf(folder / "out"), mode_t(0640));
    EXPECT_EQ(Listing(folder), (std::set<std::string> { "link", "out" }));
}

// A program's own file is never written through whatever stands in its
// place: a link, a pipe or a device there gives way to a regular file, and
// what a link led to keeps its content. A regular file keeps its permissions;
// in place of anything else the new file gets those the umask allows.
TEST_F(AtomicFileTest, ReplacingPutsARegularFileInPlaceOfALinkAPipeOrADevice)
{
    const fs::path place = folder / "place";
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::function<void()> make;
        mode_t mode;
    } cases[] = {
        { "RegularFile",
            [&] {
                std::ofstream(place) << "before";
                // Setting permissions explicitly is not subject to the umask, so 0640 differs from
                // the 0644 a new file would get and shows that the old mode was carried over.
                fs::permissions(place, fs::perms(0640));
            },
            0640 },
        { "LinkToAFile", [&] { fs::create_symlink("out", place); }, 0644 },
        { "LinkToNothing", [&] { fs::create_symlink("absent", place); }, 0644 },
        { "LinkToADevice", [&] { fs::create_symlink("/dev/null", place); }, 0644 },
        { "LinkToAPipe", [&] { fs::create_symlink("pipe", place); }, 0644 },
        { "Pipe", [&] { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }, 0644 },
    };
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself, not what it leads to; on the first pass there is nothing to
        // remove, which is no error.
        fs::remove(place);
        c.make();
        // Opening a pipe for writing can block while nobody reads it. Writing in a child turns
        // such a hang into a failed case instead of stopping the whole program.
        EXPECT_EQ(test_support::AnswerFromAChild([&] {
            gfx::WriteFileAtomically(place, BytesOf("mine"), gfx::Links::Replace);
            return true;
        }),
            true)
            << "the write failed or never returned";
        // Looks at the entry itself: a plain status would follow a link left in place and accept
        // its target as the regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place)));
        EXPECT_EQ(Contents(place), "mine");
        EXPECT_EQ(ModeOf(place), c.mode);
        EXPECT_EQ(Contents(folder / "out"), kOld);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
        EXPECT_EQ(Listing(folder), (std::set<std::string> { "out", "pipe", "place" }));
    }
    ::umask(mask);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    fs::remove(place);
    fs::create_directory(place);
    EXPECT_THROW(gfx::WriteFileAtomically(place, BytesOf("mine"), gfx::Links::Replace), gfx::FileError);
    EXPECT_TRUE(fs::is_empty(place));
}

// Each failure names the file and the system's reason, leaves the old file
// as it was and no temporary file behind.
TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndNothingElse)
{
    // Well over the 4096 bytes of the first case, so that write runs into the limit partway.
    const std::vector<std::byte> large(100000, std::byte('x'));
    fs::create_directory(folder / "taken");
    const struct {
        const char* name;
        fs::path target;
        rlim_t sizeLimit; // 0: none
        const char* reason;
    } cases[] = {
        { "FileSizeLimit", folder / "out", 4096, "File too large" },
        { "MissingFolder", folder / "missing" / "out", 0, "No such file or directory" },
        { "TargetIsAFolder", folder / "taken", 0, "is a directory" },
        { "DeviceThatIsAlwaysFull", "/dev/full", 0, "No space left on device" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Built in place, since a temporary limit would restore the old one on its
            // destruction, before the write. It ends with the try block, so the checks in the
            // handler and after it run without the limit.
            const std::optional<FileSizeLimit> limit
                = c.sizeLimit ? std::optional<FileSizeLimit>(std::in_place, c.sizeLimit) : std::nullopt;
            gfx::WriteFileAtomically(c.target, large, gfx::Links::Follow);
            ADD_FAILURE() << "the write succeeded";
        } catch (const gfx::FileError& error) {
            EXPECT_EQ(error.Path(), c.target);
            EXPECT_EQ(error.Reason(), c.reason);
            EXPECT_EQ(std::string(error.what()), "cannot write " + c.target.string() + ": " + c.reason);
        }
        EXPECT_EQ(Contents(folder / "out"), kOld);
        EXPECT_EQ(Listing(folder), (std::set<std::string> { "out", "taken" }));
    }
    // The file-size signal was held back only while writing.
    sigset_t mask;
    // With no new set given, this only reads the thread's current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGXFSZ));
    sigset_t pending;
    sigpending(&pending);
    // Passing the limit raises SIGXFSZ, which stays pending while blocked; one still pending here
    // would mean it was not consumed.
    EXPECT_FALSE(sigismember(&pending, SIGXFSZ));
}

// A device has no content to keep, and must never be renamed over.
TEST_F(AtomicFileTest, DeviceIsWrittenInPlace)
{
    gfx::WriteFileAtomically("/dev/null", BytesOf("gone"), gfx::Links::Follow);
    struct stat info { };
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // A rename over the path would have left a regular file here instead of the character device.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace
