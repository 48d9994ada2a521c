// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kComponents = 10;
constexpr int kComponentsWithImages = 5;
// 13 x 78 pixels at 4 bytes each are 4056 bytes, and 54 bytes of headers make 4110. ImageData
// stores this size in two bytes, so it has to stay below 65536.
constexpr std::size_t kBmpSize = 4110; // a 13 x 78 strip at 32 bits per pixel, with its headers

// An image property's data: the 4-byte size of the BMP file, then the file.
std::vector<std::byte> ImageData(int seed)
{
    // The vector starts zeroed, so bytes 2 and 3, the high half of the size, need no write.
    std::vector<std::byte> data(4 + kBmpSize);
    // The size goes in low byte first: 4110 is 0x100E, stored as 0E 10 00 00.
    data[0] = std::byte(kBmpSize & 0xFF);
    data[1] = std::byte(kBmpSize >> 8);
    data[4] = std::byte('B');
    data[5] = std::byte('M');
    // Only the two signature letters are BMP content; the rest is a byte pattern that repeats
    // every 256 bytes. The seed shifts it, so byte 6 is 0xBA for seed 0 and 0xBB for seed 1, and
    // no two strips of the form are alike.
    for (std::size_t i = 6; i < data.size(); ++i)
        data[i] = std::byte((i * 31 + std::size_t(seed)) & 0xFF);
    return data;
}

// A form shaped like the demo's: window settings, then ten check controls
// with positions, captions, fonts and, for five of them, a skin strip.
forms::StoredObject DemoSizedForm()
{
    using forms::StoredValue;
    forms::StoredObject form { "TForm1", "Form1", false, false, std::nullopt, {}, {} };
    // Properties of the font are flat entries with a dotted name, not child objects.
    form.Properties = {
        { "Left", StoredValue::Integer(473) },
        { "Top", StoredValue::Integer(148) },
        { "BorderIcons", StoredValue::SetOf({ "biSystemMenu", "biMinimize" }) },
        { "BorderStyle", StoredValue::Identifier("bsSingle") },
        { "Caption", StoredValue::Text("TNimboCheck Example") },
        { "ClientHeight", StoredValue::Integer(177) },
        { "ClientWidth", StoredValue::Integer(284) },
        { "Color", StoredValue::Identifier("clBtnFace") },
        { "Font.Charset", StoredValue::Identifier("DEFAULT_CHARSET") },
        { "Font.Color", StoredValue::Identifier("clWindowText") },
        { "Font.Height", StoredValue::Integer(-11) },
        { "Font.Name", StoredValue::Text("MS Sans Serif") },
        { "Font.Style", StoredValue::SetOf({}) },
        { "Position", StoredValue::Identifier("poScreenCenter") },
        { "PixelsPerInch", StoredValue::Integer(96) },
        { "TextHeight", StoredValue::Integer(13) },
    };
    // Odd and even controls alternate between two columns while each sits 24 lower than the last:
    // i = 3 gives Left 156 and Top 88.
    for (int i = 0; i < kComponents; ++i) {
        const std::string name = "NimboCheck" + std::to_string(i + 1);
        forms::StoredObject check { "TNimboCheck", name, false, false, std::nullopt, {}, {} };
        check.Properties = {
            { "Left", StoredValue::Integer(16 + 140 * (i % 2)) },
            { "Top", StoredValue::Integer(16 + 24 * i) },
            { "Width", StoredValue::Integer(97) },
            { "Height", StoredValue::Integer(13) },
            { "Caption", StoredValue::Text("Check box " + std::to_string(i + 1)) },
            { "Font.Charset", StoredValue::Identifier("DEFAULT_CHARSET") },
            { "Font.Color", StoredValue::Identifier("clWindowText") },
            { "Font.Height", StoredValue::Integer(-11) },
            { "Font.Name", StoredValue::Text("MS Sans Serif") },
            { "Font.Style", StoredValue::SetOf({}) },
            { "TabOrder", StoredValue::Integer(i) },
        };
        // Controls 0 to 4 carry 4114 bytes of image data each, about 20 KB in all; controls 5 to 9
        // name the first control instead, so the form holds both large binary values and short
        // identifiers.
        if (i < kComponentsWithImages)
            check.Properties.push_back({ "Images.Data", StoredValue::Bytes(ImageData(i)) });
        else
            check.Properties.push_back({ "Prototype", StoredValue::Identifier("NimboCheck1") });
        form.Children.push_back(std::move(check));
    }
    return form;
}

void BM_ParseBinaryForm(benchmark::State& state)
{
    // Encoded once before the loop, so building and writing the form stay out of the timing.
    const std::vector<std::byte> binary
        = forms::WriteBinaryForm(DemoSizedForm(), { forms::ValueNumbering::Delphi, "TFORM1" });
    for (auto _ : state) {
        // The form is local to the loop body, so freeing its tree is timed along with reading it.
        forms::StoredObject form = forms::ReadBinaryForm(binary);
        benchmark::DoNotOptimize(form);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(binary.size()));
    state.counters["bytes"] = double(binary.size());
}
BENCHMARK(BM_ParseBinaryForm)->Unit(benchmark::kMicrosecond);

void BM_ParseTextForm(benchmark::State& state)
{
    const std::string text = forms::WriteTextForm(DemoSizedForm());
    for (auto _ : state) {
        forms::StoredObject form = forms::ReadTextForm(text);
        benchmark::DoNotOptimize(form);
    }
    // The rate is taken over the size of the text, not of the binary form, so compare the two
    // parsers by time per iteration rather than by bytes per second.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseTextForm)->Unit(benchmark::kMicrosecond);

void BM_WriteBinaryForm(benchmark::State& state)
{
    // Built once outside the loop; each iteration times the encoding plus allocating and freeing
    // the output vector. The writer runs with its default options here, unlike in
    // BM_ParseBinaryForm.
    const forms::StoredObject form = DemoSizedForm();
    for (auto _ : state) {
        std::vector<std::byte> binary = forms::WriteBinaryForm(form);
        benchmark::DoNotOptimize(binary);
    }
}
BENCHMARK(BM_WriteBinaryForm)->Unit(benchmark::kMicrosecond);

} // namespace
