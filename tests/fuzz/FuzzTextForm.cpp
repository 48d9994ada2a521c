#include "vcl/BinaryFormReader.h"
#include "vcl/BinaryFormWriter.h"
#include "vcl/FormError.h"
#include "vcl/TextFormReader.h"
#include "vcl/TextFormWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any text gives a tree or a FormError. A tree is written as text that reads
// back to the very same tree, and as binary (when a stream can hold it) that
// reads back to it too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vcl::StoredObject form;
    try {
        form = vcl::ReadTextForm(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vcl::FormError&) {
        return 0;
    }
    if (!(vcl::ReadTextForm(vcl::WriteTextForm(form)) == form))
        std::abort();
    std::vector<std::byte> binary;
    try {
        binary = vcl::WriteBinaryForm(form);
    } catch (const vcl::FormError&) {
        return 0; // names longer than a short string, an unsigned value in a Delphi stream
    }
    if (!(vcl::ReadBinaryForm(binary) == form))
        std::abort();
    return 0;
}
