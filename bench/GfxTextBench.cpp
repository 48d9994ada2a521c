// SPDX-License-Identifier: MIT

// The cost of the caption text: what each paint of a check box spends on
// measuring and drawing "NimboCheck" in the form's font into its 81 x 13 cell.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Text.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kCaptionFormat
    = gfx::text_format::SingleLine | gfx::text_format::VCenter | gfx::text_format::Center;
constexpr gfx::Color kWindowColour = 0xFFF0F0F0;
constexpr gfx::Color kTextColour = 0xFF000000;

std::shared_ptr<const gfx::Font> FormFont()
{
    return gfx::Font::Open({ "MS Sans Serif", -11 });
}

void DrawCaption(benchmark::State& state, std::string_view caption)
{
    const auto font = FormFont();
    gfx::Bitmap cell(81, 13, kWindowColour);
    for (auto _ : state) {
        // Painting fills the cell before drawing the caption, so each round
        // blends over the background as a real paint does.
        cell.Fill(kWindowColour);
        benchmark::DoNotOptimize(
            gfx::DrawText(cell, cell.Bounds(), *font, caption, cell.Bounds(), kCaptionFormat, kTextColour));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The text drawing of one check-box paint.
void BM_DrawTextCaption(benchmark::State& state)
{
    DrawCaption(state, "NimboCheck");
}
BENCHMARK(BM_DrawTextCaption);

// The same with a prefix, which adds an underline bar.
void BM_DrawTextCaptionWithPrefix(benchmark::State& state)
{
    DrawCaption(state, "Nimbo&Check");
}
BENCHMARK(BM_DrawTextCaptionWithPrefix);

// The fill alone, to tell the text's share from the background's.
void BM_FillCaptionCell(benchmark::State& state)
{
    gfx::Bitmap cell(81, 13, kWindowColour);
    for (auto _ : state) {
        cell.Fill(kWindowColour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillCaptionCell);

void BM_MeasureTextCaption(benchmark::State& state)
{
    const auto font = FormFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::MeasureText(*font, "NimboCheck", kCaptionFormat));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureTextCaption);

// Asking again for a font that is open: what the class library pays each time
// it makes a font object for an unchanged font.
void BM_FontOpenShared(benchmark::State& state)
{
    const auto held = FormFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormFont());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FontOpenShared);

// Opening a font from its file: the cost the sharing saves.
void BM_FontOpenFile(benchmark::State& state)
{
    const std::string path = FormFont()->FilePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::Font::OpenFile(path, { "MS Sans Serif", -11 }));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FontOpenFile);

} // namespace
