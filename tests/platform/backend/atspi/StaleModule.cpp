// SPDX-License-Identifier: MIT

// An accessibility module left over from an older program: its table has
// another version, and nothing of it may be called.

#include "platform/backend/atspi/ModuleInterface.h"

#include <cstdlib>

namespace {

NimboAtspiBridge* Start(const NimboAtspiHost*)
{
    std::abort(); // a program that calls this has trusted the wrong table
}

const NimboAtspiInterface kInterface
    = { 1u, Start, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

} // namespace

extern "C" __attribute__((visibility("default"))) const NimboAtspiInterface* nimbo_atspi_interface(void);

extern "C" __attribute__((visibility("default"))) const NimboAtspiInterface* nimbo_atspi_interface(void)
{
    return &kInterface;
}
