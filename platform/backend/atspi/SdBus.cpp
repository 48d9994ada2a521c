#include "platform/backend/atspi/SdBus.h"

#include <dlfcn.h>

namespace backend::atspi {

namespace {

constexpr const char* kLibrary = "libsystemd.so.0";

bool Load(SdBus& api)
{
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    bool complete = true;
#define NIMBO_SD_BUS_LOAD(name)                                                                                        \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name));                                            \
    complete = complete && api.name;
    NIMBO_SD_BUS_FUNCTIONS(NIMBO_SD_BUS_LOAD)
#undef NIMBO_SD_BUS_LOAD
    // The library is never unloaded: connections may be closed as late as
    // the end of the process.
    return complete;
}

} // namespace

const SdBus* LoadSdBus()
{
    static SdBus api;
    static const bool loaded = Load(api);
    return loaded ? &api : nullptr;
}

} // namespace backend::atspi
