#include "platform/backend/atspi/Service.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace backend::atspi {

namespace {

std::string ProgramFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string full(path, std::size_t(length));
    return full.substr(0, full.find_last_of('/'));
}

ModuleEntry LoadModule()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    for (const char* place : { "/", "/../lib/nimbocheck/", "/../lib/" }) {
        const std::string file = folder + place + kModuleFile;
        // The module stays loaded for the rest of the process: its bridge
        // may be closed as late as the end.
        if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
            return reinterpret_cast<ModuleEntry>(dlsym(module, kModuleEntry));
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Service> StartService(const ServiceOptions& options, Service::Post post)
{
    const std::vector<BusChoice> choices = ChooseBus(std::getenv("AT_SPI_BUS_ADDRESS"), options.RootWindowAddress,
        std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
    if (choices.empty())
        return nullptr;
    const ModuleEntry start = LoadModule();
    if (!start)
        return nullptr;
    return std::unique_ptr<Service>(start(options, choices, post));
}

} // namespace backend::atspi
