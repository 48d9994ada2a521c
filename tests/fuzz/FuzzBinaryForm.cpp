#include "vcl/BinaryFormReader.h"
#include "vcl/BinaryFormWriter.h"
#include "vcl/FormError.h"
#include "vcl/TextFormReader.h"
#include "vcl/TextFormWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void Check(const vcl::StoredObject& form, vcl::ValueNumbering numbering)
{
    // What was read is written back and read again unchanged.
    const std::vector<std::byte> binary = vcl::WriteBinaryForm(form, { numbering, std::nullopt });
    if (!(vcl::ReadBinaryForm(binary, { numbering }) == form))
        std::abort();
    // Through text, from the first written text on, nothing changes any more.
    std::string text;
    try {
        text = vcl::WriteTextForm(form);
    } catch (const vcl::FormError&) {
        return; // a value text cannot spell (Null, NaN, a keyword as identifier)
    }
    const vcl::StoredObject fromText = vcl::ReadTextForm(text);
    const std::vector<std::byte> again = vcl::WriteBinaryForm(fromText, { numbering, std::nullopt });
    if (vcl::WriteTextForm(vcl::ReadBinaryForm(again, { numbering })) != text)
        std::abort();
}

} // namespace

// Any bytes give a tree or a FormError; a tree survives the writers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    for (const vcl::ValueNumbering numbering : { vcl::ValueNumbering::Delphi, vcl::ValueNumbering::FreePascal }) {
        vcl::StoredObject form;
        try {
            form = vcl::ReadBinaryForm(bytes, { numbering });
        } catch (const vcl::FormError&) {
            continue; // refused with a reason: what damaged input should get
        }
        // A "TPF1" stream always uses Free Pascal's codes, whatever was asked.
        const bool tpf1 = size >= 4 && data[0] == 'T' && data[1] == 'P' && data[2] == 'F' && data[3] == '1';
        Check(form, tpf1 ? vcl::ValueNumbering::FreePascal : numbering);
    }
    return 0;
}
