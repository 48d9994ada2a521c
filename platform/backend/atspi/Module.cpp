// The entry point of the bridge's module, which the program loads once it
// has found a way to the accessibility bus.

#include "platform/backend/atspi/Bridge.h"

// Exported for the loader to find by name; it has the type ModuleEntry.
extern "C" __attribute__((visibility("default"))) backend::atspi::Service* nimbo_atspi_start(
    const backend::atspi::ServiceOptions& options, const std::vector<backend::atspi::BusChoice>& choices,
    const backend::atspi::Service::Post& post);

extern "C" __attribute__((visibility("default"))) backend::atspi::Service* nimbo_atspi_start(
    const backend::atspi::ServiceOptions& options, const std::vector<backend::atspi::BusChoice>& choices,
    const backend::atspi::Service::Post& post)
{
    for (const backend::atspi::BusChoice& choice : choices) {
        if (auto bridge = backend::atspi::Bridge::Connect(choice, options, post))
            return bridge.release();
    }
    return nullptr;
}
