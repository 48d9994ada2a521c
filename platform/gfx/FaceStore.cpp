// SPDX-License-Identifier: MIT

#include "platform/gfx/FaceStore.h"

#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/DescriptorInternal.h"
#include "platform/gfx/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace gfx {

namespace {

// The variables fontconfig reads: which configuration it loads, where the
// user's configuration and fonts are, and the language it prefers faces for.
constexpr std::array kEnvironment { "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL",
    "LC_CTYPE", "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" };

constexpr std::string_view kHeader = "nimbocheck-faces\t1";
constexpr std::string_view kEnd = "end";

// A store larger than this was not written by us; it is not read at all.
constexpr std::size_t kLargestStore = std::size_t(1) << 20;

std::int64_t Nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::vector<EnvironmentValue> CurrentEnvironment()
{
    std::vector<EnvironmentValue> values;
    for (const char* name : kEnvironment) {
        const char* value = std::getenv(name);
        values.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
    }
    return values;
}

// Fields are separated by tabs and records by line breaks, so no value may
// hold either; a zero byte could not come back through a C string.
bool Storable(std::string_view value)
{
    return value.find_first_of(std::string_view("\t\n\0", 3)) == std::string_view::npos;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

template <typename Number> std::optional<Number> ParseNumber(std::string_view text)
{
    Number value {};
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || rest != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> ParseFlag(std::string_view text)
{
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    return std::nullopt;
}

char Flag(bool value)
{
    return value ? '1' : '0';
}

// "env NAME -" for a variable that is not set, "env NAME =VALUE" for one that
// is (so that an empty value differs from none).
std::optional<EnvironmentValue> ParseEnvironment(const std::vector<std::string_view>& fields)
{
    if (fields.size() != 3 || fields[1].empty())
        return std::nullopt;
    if (fields[2] == "-")
        return EnvironmentValue { std::string(fields[1]), std::nullopt };
    if (!fields[2].starts_with('='))
        return std::nullopt;
    return EnvironmentValue { std::string(fields[1]), std::string(fields[2].substr(1)) };
}

// "path EXISTS MODIFIED CHANGED SIZE INODE PATH"
std::optional<PathState> ParsePath(const std::vector<std::string_view>& fields)
{
    if (fields.size() != 7 || !fields[6].starts_with('/'))
        return std::nullopt;
    const auto exists = ParseFlag(fields[1]);
    const auto modified = ParseNumber<std::int64_t>(fields[2]);
    const auto changed = ParseNumber<std::int64_t>(fields[3]);
    const auto size = ParseNumber<std::uint64_t>(fields[4]);
    const auto inode = ParseNumber<std::uint64_t>(fields[5]);
    if (!exists || !modified || !changed || !size || !inode)
        return std::nullopt;
    return PathState { std::string(fields[6]), *exists, *modified, *changed, *size, *inode };
}

// "face BOLD ITALIC INDEX IS-BOLD IS-ITALIC NAME PATH FAMILY"
std::optional<StoredFace> ParseFace(const std::vector<std::string_view>& fields)
{
    if (fields.size() != 9 || !fields[7].starts_with('/'))
        return std::nullopt;
    const auto bold = ParseFlag(fields[1]);
    const auto italic = ParseFlag(fields[2]);
    const auto index = ParseNumber<int>(fields[3]);
    const auto isBold = ParseFlag(fields[4]);
    const auto isItalic = ParseFlag(fields[5]);
    if (!bold || !italic || !index || *index < 0 || !isBold || !isItalic)
        return std::nullopt;
    StoredFace face;
    face.Name = fields[6];
    face.Bold = *bold;
    face.Italic = *italic;
    face.Choice = { std::string(fields[7]), *index, std::string(fields[8]), *isBold, *isItalic };
    return face;
}

} // namespace

PathState PathState::Of(std::string path)
{
    PathState state;
    state.Path = std::move(path);
    struct stat info { };
    if (stat(state.Path.c_str(), &info) != 0)
        return state;
    state.Exists = true;
    state.ModifiedNs = Nanoseconds(info.st_mtim);
    state.ChangedNs = Nanoseconds(info.st_ctim);
    state.Size = std::uint64_t(info.st_size);
    state.Inode = std::uint64_t(info.st_ino);
    return state;
}

FaceStamp FaceStamp::Take(const std::vector<std::string>& paths)
{
    FaceStamp stamp;
    stamp.Environment = CurrentEnvironment();
    for (const std::string& path : paths) {
        const bool seen = std::ranges::any_of(stamp.Paths, [&](const PathState& p) { return p.Path == path; });
        if (!seen)
            stamp.Paths.push_back(PathState::Of(path));
    }
    return stamp;
}

bool FaceStamp::Holds() const
{
    return Environment == CurrentEnvironment()
        && std::ranges::all_of(Paths, [](const PathState& p) { return PathState::Of(p.Path) == p; });
}

std::optional<std::string> FormatFaceStore(const FaceStoreContent& content)
{
    std::string text(kHeader);
    text += '\n';
    for (const EnvironmentValue& value : content.Stamp.Environment) {
        if (!Storable(value.Name) || (value.Value && !Storable(*value.Value)))
            return std::nullopt;
        text += "env\t" + value.Name + '\t' + (value.Value ? '=' + *value.Value : "-") + '\n';
    }
    for (const PathState& path : content.Stamp.Paths) {
        if (!Storable(path.Path))
            return std::nullopt;
        text += "path\t";
        text += Flag(path.Exists);
        text += '\t' + std::to_string(path.ModifiedNs) + '\t' + std::to_string(path.ChangedNs) + '\t'
            + std::to_string(path.Size) + '\t' + std::to_string(path.Inode) + '\t' + path.Path + '\n';
    }
    for (const StoredFace& face : content.Faces) {
        if (!Storable(face.Name) || !Storable(face.Choice.Path) || !Storable(face.Choice.Family))
            return std::nullopt;
        text += "face\t";
        text += Flag(face.Bold);
        text += '\t';
        text += Flag(face.Italic);
        text += '\t' + std::to_string(face.Choice.Index) + '\t';
        text += Flag(face.Choice.IsBold);
        text += '\t';
        text += Flag(face.Choice.IsItalic);
        text += '\t' + face.Name + '\t' + face.Choice.Path + '\t' + face.Choice.Family + '\n';
    }
    text += kEnd;
    text += '\n';
    return text;
}

std::optional<FaceStoreContent> ParseFaceStore(std::string_view text)
{
    // The last line break ends the "end" record; anything after it, or a
    // store cut short before it, is not a store. No value we write holds a
    // zero byte.
    if (!text.ends_with('\n') || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    text.remove_suffix(1);
    const std::vector<std::string_view> lines = Split(text, '\n');
    if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd)
        return std::nullopt;
    FaceStoreContent content;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = Split(lines[i], '\t');
        if (fields[0] == "env") {
            auto value = ParseEnvironment(fields);
            if (!value)
                return std::nullopt;
            content.Stamp.Environment.push_back(std::move(*value));
        } else if (fields[0] == "path") {
            auto path = ParsePath(fields);
            if (!path)
                return std::nullopt;
            content.Stamp.Paths.push_back(std::move(*path));
        } else if (fields[0] == "face") {
            auto face = ParseFace(fields);
            if (!face)
                return std::nullopt;
            content.Faces.push_back(std::move(*face));
        } else {
            return std::nullopt;
        }
    }
    return content;
}

FaceStore::FaceStore(std::filesystem::path file)
    : FFile(std::move(file))
{
}

std::optional<std::string> AbsolutePathVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    return value;
}

std::string UserFolder(const char* variable, std::string_view belowHome)
{
    if (auto folder = AbsolutePathVariable(variable))
        return *folder;
    if (auto home = AbsolutePathVariable("HOME"))
        return *home + '/' + std::string(belowHome);
    return {};
}

std::filesystem::path FaceStore::DefaultFile()
{
    const std::string cache = UserFolder("XDG_CACHE_HOME", ".cache");
    if (cache.empty())
        return {};
    return std::filesystem::path(cache) / "nimbocheck" / "faces";
}

void FaceStore::Load()
{
    FContent = {};
    if (FFile.empty())
        return;
    // Plain system calls: the C++ library's streams would bring their locale
    // machinery into every program that draws text, and with it more pages
    // to load at each start than the whole store saves. The open neither
    // waits nor follows a link: a FIFO in the store's place would hold it
    // until something writes into the FIFO, before the window appears, and a
    // link can lead to any file. A link is passed over, as is anything that
    // fstat does not call a plain file of a store's size.
    const Descriptor file(::open(FFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return;
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > kLargestStore)
        return;
    std::vector<std::byte> bytes;
    try {
        bytes = ReadWhole(file.Get(), kLargestStore, FFile.string());
    } catch (const ReadError&) {
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto content = ParseFaceStore(text); content && content->Stamp.Holds())
        FContent = std::move(*content);
}

std::optional<FaceChoice> FaceStore::Find(std::string_view name, bool bold, bool italic) const
{
    for (const StoredFace& face : FContent.Faces) {
        if (face.Name == name && face.Bold == bold && face.Italic == italic)
            return face.Choice;
    }
    return std::nullopt;
}

void FaceStore::Remember(
    std::string_view name, bool bold, bool italic, const FaceChoice& choice, const std::vector<std::string>& watched)
{
    std::erase_if(FContent.Faces,
        [&](const StoredFace& face) { return face.Name == name && face.Bold == bold && face.Italic == italic; });
    FContent.Faces.push_back({ std::string(name), bold, italic, choice });
    std::vector<std::string> paths = watched;
    for (const StoredFace& face : FContent.Faces)
        paths.push_back(face.Choice.Path);
    FContent.Stamp = FaceStamp::Take(paths);
    if (FFile.empty())
        return;
    const std::optional<std::string> text = FormatFaceStore(FContent);
    if (!text)
        return;
    std::error_code error;
    std::filesystem::create_directories(FFile.parent_path(), error);
    if (error)
        return;
    try {
        // A store cut short by a crash is not read (it lacks its end), so
        // the start that writes it need not wait for the disk.
        WriteFileAtomically(
            FFile, std::as_bytes(std::span(text->data(), text->size())), Links::Replace, Durability::Cache);
    } catch (const FileError&) {
        // Only a cache: the next start finds its faces through fontconfig.
    }
}

void FaceStore::Drop()
{
    FContent = {};
    // Not std::filesystem::remove, which would take an empty folder of the
    // user's in the store's place with it.
    if (!FFile.empty())
        ::unlink(FFile.c_str());
}

} // namespace gfx
