#pragma once

// The part of sd-bus (libsystemd) the bridge uses, reached through function
// pointers filled in when the library is loaded. Linking libsystemd would
// cost every start of the program (its dependencies are large) whether or
// not assistive technology is around; loading it on demand costs only the
// programs that find an accessibility bus.

#include <systemd/sd-bus.h>

namespace backend::atspi {

#define NIMBO_SD_BUS_FUNCTIONS(X)                                                                                      \
    X(sd_bus_new)                                                                                                      \
    X(sd_bus_set_address)                                                                                              \
    X(sd_bus_set_bus_client)                                                                                           \
    X(sd_bus_start)                                                                                                    \
    X(sd_bus_close_unref)                                                                                              \
    X(sd_bus_is_open)                                                                                                  \
    X(sd_bus_is_ready)                                                                                                 \
    X(sd_bus_get_fd)                                                                                                   \
    X(sd_bus_get_events)                                                                                               \
    X(sd_bus_get_timeout)                                                                                              \
    X(sd_bus_process)                                                                                                  \
    X(sd_bus_get_unique_name)                                                                                          \
    X(sd_bus_add_fallback_vtable)                                                                                      \
    X(sd_bus_add_object_vtable)                                                                                        \
    X(sd_bus_slot_unref)                                                                                               \
    X(sd_bus_call_method_async)                                                                                        \
    X(sd_bus_match_signal_async)                                                                                       \
    X(sd_bus_emit_signal)                                                                                              \
    X(sd_bus_send)                                                                                                     \
    X(sd_bus_reply_method_return)                                                                                      \
    X(sd_bus_message_new_method_return)                                                                                \
    X(sd_bus_message_unref)                                                                                            \
    X(sd_bus_message_read)                                                                                             \
    X(sd_bus_message_append)                                                                                           \
    X(sd_bus_message_open_container)                                                                                   \
    X(sd_bus_message_close_container)                                                                                  \
    X(sd_bus_message_enter_container)                                                                                  \
    X(sd_bus_message_exit_container)                                                                                   \
    X(sd_bus_message_get_path)                                                                                         \
    X(sd_bus_message_is_method_error)                                                                                  \
    X(sd_bus_error_set)

struct SdBus {
#define NIMBO_SD_BUS_POINTER(name) decltype(&::name) name = nullptr;
    NIMBO_SD_BUS_FUNCTIONS(NIMBO_SD_BUS_POINTER)
#undef NIMBO_SD_BUS_POINTER
};

// The library, loaded on the first call; null when it cannot be loaded or
// lacks a function. It stays loaded for the rest of the process.
const SdBus* LoadSdBus();

} // namespace backend::atspi
