// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/Service.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any bytes as a bus address from outside: what is taken is one local
// socket and nothing more, so no other transport, no second address and no
// key the D-Bus library would act on besides the socket's own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    if (!backend::atspi::IsPlainUnixAddress(address))
        return 0;
    if (!address.starts_with("unix:") || address.find(';') != std::string_view::npos)
        std::abort();
    std::string_view rest = address.substr(5);
    int sockets = 0;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        const std::string_view key = pair.substr(0, pair.find('='));
        if (key == "path" || key == "abstract")
            ++sockets;
        else if (key != "guid")
            std::abort();
        if (pair.find_first_of(std::string_view(":\0 ", 3)) != std::string_view::npos)
            std::abort();
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (sockets != 1)
        std::abort();
    return 0;
}
