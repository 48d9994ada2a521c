// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void Check(const forms::StoredObject& form, forms::ValueNumbering numbering)
{
    // What was read is written back and read again unchanged.
    const std::vector<std::byte> binary = forms::WriteBinaryForm(form, { numbering, std::nullopt });
    if (!(forms::ReadBinaryForm(binary, { numbering }) == form))
        std::abort();
    // Through text, from the first written text on, nothing changes any more.
    std::string text;
    try {
        text = forms::WriteTextForm(form);
    } catch (const forms::FormError&) {
        return; // a value text cannot spell (Null, NaN, a keyword as identifier)
    }
    const forms::StoredObject fromText = forms::ReadTextForm(text);
    const std::vector<std::byte> again = forms::WriteBinaryForm(fromText, { numbering, std::nullopt });
    if (forms::WriteTextForm(forms::ReadBinaryForm(again, { numbering })) != text)
        std::abort();
}

} // namespace

// Any bytes give a tree or a FormError; a tree survives the writers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    for (const forms::ValueNumbering numbering : { forms::ValueNumbering::Delphi, forms::ValueNumbering::FreePascal }) {
        forms::StoredObject form;
        try {
            form = forms::ReadBinaryForm(bytes, { numbering });
        } catch (const forms::FormError&) {
            continue; // refused with a reason: what damaged input should get
        }
        // A "TPF1" stream always uses Free Pascal's codes, whatever was asked.
        const bool tpf1 = size >= 4 && data[0] == 'T' && data[1] == 'P' && data[2] == 'F' && data[3] == '1';
        Check(form, tpf1 ? forms::ValueNumbering::FreePascal : numbering);
    }
    return 0;
}
