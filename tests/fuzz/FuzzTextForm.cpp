// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any text gives a tree or a FormError. A tree is written as text that reads
// back to the very same tree, and as binary (when a stream can hold it) that
// reads back to it too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    forms::StoredObject form;
    try {
        form = forms::ReadTextForm(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const forms::FormError&) {
        return 0;
    }
    if (!(forms::ReadTextForm(forms::WriteTextForm(form)) == form))
        std::abort();
    std::vector<std::byte> binary;
    try {
        binary = forms::WriteBinaryForm(form);
    } catch (const forms::FormError&) {
        return 0; // names longer than a short string, an unsigned value in a Delphi stream
    }
    if (!(forms::ReadBinaryForm(binary) == form))
        std::abort();
    return 0;
}
