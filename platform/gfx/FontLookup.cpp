// SPDX-License-Identifier: MIT

#include "platform/gfx/FontLookup.h"

#include "common/Sanitizer.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/FaceStore.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace gfx {

namespace {

// Families tried, in order, for a face name that is not installed. The first
// of each list is metric-compatible with the Windows font of its group, which
// keeps text heights and widths close to what the stored forms were laid out
// with: Liberation Sans at character height 11 has the text height 13 of the
// dialog font. The generic name at the end takes whatever fontconfig has.
constexpr std::array kSansFamilies { "Liberation Sans", "Arimo", "DejaVu Sans", "sans-serif" };
constexpr std::array kSerifFamilies { "Liberation Serif", "Tinos", "DejaVu Serif", "serif" };
constexpr std::array kMonoFamilies { "Liberation Mono", "Cousine", "DejaVu Sans Mono", "monospace" };

// Windows face names that are not sans-serif. Every other name, the dialog
// fonts ("MS Sans Serif", "MS Shell Dlg", "Tahoma", "Segoe UI", "Arial") among
// them, falls back to the sans-serif families.
constexpr std::array kSerifNames { "times new roman", "times", "ms serif", "georgia", "book antiqua", "garamond",
    "cambria", "serif" };
constexpr std::array kMonoNames { "courier new", "courier", "consolas", "lucida console", "fixedsys", "terminal",
    "system fixed", "monospace" };

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Lower case with blanks removed: fontconfig compares family names the same
// way. Each character of name that counts goes to take, folded.
template <typename Take> void ForEachFolded(std::string_view name, Take take)
{
    for (const char c : name) {
        if (c != ' ')
            take(char(std::tolower(static_cast<unsigned char>(c))));
    }
}

std::string Folded(std::string_view name)
{
    std::string folded;
    ForEachFolded(name, [&](char c) { folded.push_back(c); });
    return folded;
}

// Whether name folds to the folded string; without making a string, as it
// runs for every font of the system.
bool FoldsTo(std::string_view name, std::string_view folded)
{
    std::size_t at = 0;
    bool same = true;
    ForEachFolded(name, [&](char c) {
        same = same && at < folded.size() && folded[at] == c;
        ++at;
    });
    return same && at == folded.size();
}

// Whether the pattern names the family (folded) among its families.
bool HasFamily(const FcPattern* pattern, std::string_view foldedFamily)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (FoldsTo(reinterpret_cast<const char*>(value), foldedFamily))
            return true;
    }
    return false;
}

// Whether any font fontconfig knows is of the family. A match for a family no
// font has costs as much as any match (the substitution rules, then scoring
// every font), only to be refused; the demo's own face name is such a family
// on most systems, so this look comes first.
bool AnyFontHasFamily(std::string_view foldedFamily)
{
    for (const FcSetName which : { FcSetSystem, FcSetApplication }) {
        const FcFontSet* fonts = FcConfigGetFonts(nullptr, which);
        if (!fonts)
            continue;
        for (int i = 0; i < fonts->nfont; ++i) {
            if (HasFamily(fonts->fonts[i], foldedFamily))
                return true;
        }
    }
    return false;
}

// Asks fontconfig for family in the given weight and slant. With exactFamily
// the answer counts only when it is that family, not a substitute of
// fontconfig's choosing.
std::optional<FaceChoice> Match(const std::string& family, bool bold, bool italic, bool exactFamily)
{
    const std::string foldedFamily = Folded(family);
    if (exactFamily && !AnyFontHasFamily(foldedFamily))
        return std::nullopt;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return std::nullopt;
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch)
        return std::nullopt;

    FcBool scalable = FcFalse;
    FcChar8* file = nullptr;
    if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
        return std::nullopt;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    if (exactFamily && !HasFamily(match.get(), foldedFamily))
        return std::nullopt;

    FaceChoice choice;
    choice.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
        choice.Index = index;
    FcChar8* familyName = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &familyName) == FcResultMatch && familyName)
        choice.Family = reinterpret_cast<const char*>(familyName);
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    choice.IsBold = weight >= FC_WEIGHT_DEMIBOLD;
    choice.IsItalic = slant != FC_SLANT_ROMAN;
    return choice;
}

template <std::size_t N> bool Contains(const std::array<const char*, N>& names, std::string_view name)
{
    const std::string folded = Folded(name);
    return std::ranges::any_of(names, [&](const char* candidate) { return FoldsTo(candidate, folded); });
}

FaceChoice AskFontconfig(std::string_view name, bool bold, bool italic)
{
    if (!name.empty()) {
        if (auto installed = Match(std::string(name), bold, italic, true))
            return *installed;
    }

    const auto tryAll = [&](const auto& families) -> std::optional<FaceChoice> {
        for (std::size_t i = 0; i < families.size(); ++i) {
            const bool generic = i + 1 == families.size();
            if (auto choice = Match(families[i], bold, italic, !generic))
                return choice;
        }
        return std::nullopt;
    };
    std::optional<FaceChoice> choice;
    switch (FallbackGroupOf(name)) {
    case FamilyGroup::Serif:
        choice = tryAll(kSerifFamilies);
        break;
    case FamilyGroup::Mono:
        choice = tryAll(kMonoFamilies);
        break;
    case FamilyGroup::Sans:
        break;
    }
    // Any group ends with the sans-serif families: a serif or fixed-pitch
    // text in a sans face is still better than no text.
    if (!choice)
        choice = tryAll(kSansFamilies);
    if (!choice)
        throw Error("no scalable font found for face \"" + std::string(name) + "\" (is fontconfig set up?)");
    return *choice;
}

void AddAll(std::vector<std::string>& paths, FcStrList* list)
{
    if (!list)
        return;
    while (const FcChar8* path = FcStrListNext(list))
        paths.emplace_back(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
}

// What fontconfig's answers depend on besides the environment: the
// configuration files and folders it read, the font folders it scanned (each
// one's modification time changes when a font is added or removed), and the
// places of the user's own configuration, which the system's includes if
// present: creating one of them changes the answers as well.
std::vector<std::string> WatchedPaths()
{
    std::vector<std::string> paths;
    AddAll(paths, FcConfigGetConfigFiles(nullptr));
    AddAll(paths, FcConfigGetConfigDirs(nullptr));
    AddAll(paths, FcConfigGetFontDirs(nullptr));
    if (const std::string config = UserFolder("XDG_CONFIG_HOME", ".config"); !config.empty()) {
        for (const char* name : { "/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d" })
            paths.push_back(config + name);
    }
    if (const auto home = AbsolutePathVariable("HOME")) {
        for (const char* name : { "/.fonts.conf", "/.fonts.conf.d" })
            paths.push_back(*home + name);
    }
    return paths;
}

} // namespace

FamilyGroup FallbackGroupOf(std::string_view name)
{
    if (Contains(kSerifNames, name))
        return FamilyGroup::Serif;
    if (Contains(kMonoNames, name))
        return FamilyGroup::Mono;
    return FamilyGroup::Sans;
}

FaceFinder::FaceFinder(std::filesystem::path storeFile)
    : FStoreFile(std::move(storeFile))
{
}

FaceFinder::~FaceFinder() = default;

FaceFinder& FaceFinder::OfProcess()
{
    static FaceFinder finder(FaceStore::DefaultFile());
    return finder;
}

FaceStore& FaceFinder::Store()
{
    if (!FStore) {
        FStore = std::make_unique<FaceStore>(FStoreFile);
        FStore->Load();
    }
    return *FStore;
}

FaceChoice FaceFinder::Find(std::string_view name, bool bold, bool italic)
{
    // fontconfig's default configuration is shared process state; one lock
    // keeps its initialisation and look-ups in order.
    const std::lock_guard lock(FMutex);
    auto key = std::make_tuple(std::string(name), bold, italic);
    if (const auto found = FFound.find(key); found != FFound.end())
        return found->second;
    // A face found by an earlier run, with fonts and configuration as they
    // were then, is the face fontconfig would find: fontconfig is initialised
    // only for a face that no run has found yet.
    if (auto stored = Store().Find(name, bold, italic)) {
        FFound.emplace(std::move(key), *stored);
        return *stored;
    }
    if (!FcInit())
        throw Error("fontconfig could not be initialised");
    FaceChoice choice = AskFontconfig(name, bold, italic);
    FFound.emplace(std::move(key), choice);
    Store().Remember(name, bold, italic, choice, WatchedPaths());
    return choice;
}

std::optional<FaceChoice> FaceFinder::FindAgain(std::string_view name, bool bold, bool italic, const FaceChoice& failed)
{
    const std::lock_guard lock(FMutex);
    // The store was trusted as a whole, so none of its faces is trusted now;
    // faces already open stay open.
    FFound.clear();
    Store().Drop();
    if (!FcInit())
        throw Error("fontconfig could not be initialised");
    FaceChoice choice = AskFontconfig(name, bold, italic);
    if (choice == failed)
        return std::nullopt;
    FFound.emplace(std::make_tuple(std::string(name), bold, italic), choice);
    Store().Remember(name, bold, italic, choice, WatchedPaths());
    return choice;
}

} // namespace gfx

#if defined(NIMBO_ADDRESS_SANITIZER)
// NOTE: fontconfig loses a few bytes while it parses its configuration files,
// once per process. The leak checker of sanitizer builds would fail every
// program that draws text on that, so it is told to ignore leaks that arise
// inside fontconfig; leaks in our own code are still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
