// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/Service.h"

#include <sys/stat.h>

#include <cctype>

namespace backend::atspi {

namespace {

// Puts together the addresses at which a bus may be reached, best first, leaving out the sources
// that give none. The user's own address comes first, then the root window's, then the session
// bus's. Only the root window's text must pass the strict check of its form; the two environment
// addresses need only be non-empty. Nothing is connected here.
bool IsSocket(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A value of an address's key=value pair: the characters D-Bus leaves
// unescaped, and %XX escapes.
bool IsPlainValue(std::string_view value)
{
    if (value.empty())
        return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%') {
            // Both digits must lie within the value: "%41" passes with i at 0 and size 3, "%4"
            // does not.
            if (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1]))
                || !std::isxdigit(static_cast<unsigned char>(value[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '/' && c != '.' && c != '\\')
            return false;
    }
    return true;
}

} // namespace

// Takes a single unix address only: in "unix:path=/a;unix:path=/b" the semicolon falls into the
// first value, which IsPlainValue refuses.
bool IsPlainUnixAddress(std::string_view address)
{
    constexpr std::string_view kTransport = "unix:";
    if (!address.starts_with(kTransport))
        return false;
    std::string_view rest = address.substr(kTransport.size());
    int sockets = 0;
    bool guid = false;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // The loop would otherwise end here as if the text had ended before the comma.
        if (comma != std::string_view::npos && rest.empty())
            return false; // a trailing comma
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || !IsPlainValue(pair.substr(equals + 1)))
            return false;
        const std::string_view key = pair.substr(0, equals);
        if (key == "path" || key == "abstract") {
            ++sockets;
        } else if (key == "guid" && !guid) {
            guid = true;
        } else {
            return false;
        }
    }
    // Refuses a bare "unix:", which names no socket, and an address with both path and abstract,
    // which names two.
    return sockets == 1;
}

std::vector<BusChoice> ChooseBus(const char* accessibilityAddress, std::string_view rootWindowAddress,
    const char* sessionAddress, const char* runtimeDirectory)
{
    using Source = BusChoice::Source;
    std::vector<BusChoice> choices;
    if (accessibilityAddress && *accessibilityAddress)
        choices.push_back({ Source::Environment, accessibilityAddress });
    if (IsPlainUnixAddress(rootWindowAddress))
        choices.push_back({ Source::RootWindow, std::string(rootWindowAddress) });
    // An empty session address counts as unset, so the runtime directory's socket is tried
    // instead, and listed only if it exists.
    if (sessionAddress && *sessionAddress) {
        choices.push_back({ Source::SessionBus, sessionAddress });
    } else if (runtimeDirectory && *runtimeDirectory) {
        const std::string socket = std::string(runtimeDirectory) + "/bus";
        if (IsSocket(socket))
            choices.push_back({ Source::SessionBus, "unix:path=" + socket });
    }
    return choices;
}

} // namespace backend::atspi
