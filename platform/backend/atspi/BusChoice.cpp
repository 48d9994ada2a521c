#include "platform/backend/atspi/Service.h"

#include <sys/stat.h>

namespace backend::atspi {

namespace {

bool IsSocket(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

std::vector<BusChoice> ChooseBus(const char* accessibilityAddress, std::string_view rootWindowAddress,
    const char* sessionAddress, const char* runtimeDirectory)
{
    using Source = BusChoice::Source;
    std::vector<BusChoice> choices;
    if (accessibilityAddress && *accessibilityAddress)
        choices.push_back({ Source::Environment, accessibilityAddress });
    if (!rootWindowAddress.empty())
        choices.push_back({ Source::RootWindow, std::string(rootWindowAddress) });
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
