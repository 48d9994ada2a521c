// SPDX-License-Identifier: MIT

// What presenting costs on the X server: a full 305 x 161 frame, with shared
// memory and with plain requests, each iteration ending with a round trip so
// the server has really done the work; and one 29 x 29 overlay update (the
// largest of a pulse) in each blending mode, timed as the program does it:
// the update and the look at the connection that sends it, with the round
// trip after it outside the timed part, since a tick never waits for the
// server. RoundTrip alone is the part of the frame figures that is only the
// synchronisation.

#include "platform/backend/x11/X11Backend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

constexpr gfx::Size kFrameSize { 305, 161 };
constexpr int kPulseSide = 29;
constexpr gfx::Point kPulseOrigin { 120, 60 }; // on the frame
constexpr auto kPatience = std::chrono::milliseconds(5000);

struct Session {
    std::unique_ptr<backend::Backend> Backend;
    backend::NativeId Frame = backend::kNoWindow;
    gfx::Bitmap Image;
};

// A shown, exposed frame with its first image, or nothing (and the benchmark
// marked as skipped) when there is no display.
std::optional<Session> OpenSession(benchmark::State& state, const backend::X11Options& options)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (DISPLAY is not set); bench/x11.sh runs this under Xvfb");
        return std::nullopt;
    }
    Session session;
    try {
        session.Backend = backend::CreateX11Backend(options);
    } catch (const backend::BackendError& error) {
        state.SkipWithError(error.what());
        return std::nullopt;
    }
    backend::WindowSpec spec;
    spec.Title = "bench-x11";
    spec.Bounds = { 0, 0, kFrameSize.Width, kFrameSize.Height };
    spec.Resizable = false;
    spec.CenterFrame = true;
    session.Frame = session.Backend->OpenWindow(spec);
    session.Backend->Show(session.Frame, false);
    session.Image = gfx::Bitmap(kFrameSize.Width, kFrameSize.Height, gfx::MakeColor(32, 64, 128));
    const backend::Milliseconds deadline = session.Backend->Now() + kPatience;
    while (session.Backend->Now() < deadline) {
        const auto event = session.Backend->WaitEvent(deadline - session.Backend->Now());
        if (event && event->Type == backend::NativeEvent::Kind::Expose)
            break;
    }
    session.Backend->Present(session.Frame, session.Image, session.Image.Bounds());
    backend::X11RoundTrip(*session.Backend);
    return session;
}

// Events pile up in the server's queue otherwise; reading them is not measured.
void Drain(backend::Backend& backend)
{
    while (backend.PollEvent()) { }
}

void RoundTrip(benchmark::State& state)
{
    auto session = OpenSession(state, {});
    if (!session)
        return;
    for (auto _ : state)
        backend::X11RoundTrip(*session->Backend);
}

void PresentFrame(benchmark::State& state, backend::X11Options::Transfer transfer)
{
    backend::X11Options options;
    options.Pixels = transfer;
    auto session = OpenSession(state, options);
    if (!session)
        return;
    gfx::Color shade = 0;
    for (auto _ : state) {
        // A changing pixel, so no layer can skip an identical frame.
        session->Image.SetPixel(0, 0, shade++);
        session->Backend->Present(session->Frame, session->Image, session->Image.Bounds());
        backend::X11RoundTrip(*session->Backend);
        state.PauseTiming();
        Drain(*session->Backend);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(session->Image.ByteSize()));
}

void PresentOverlay(benchmark::State& state, backend::X11Options::OverlayBlend blend)
{
    backend::X11Options options;
    options.Overlays = blend;
    auto session = OpenSession(state, options);
    if (!session)
        return;
    backend::WindowSpec spec;
    spec.Kind = backend::WindowKind::Overlay;
    spec.Title = "Shadow";
    spec.Bounds = { 0, 0, 10, 10 };
    spec.Owner = session->Frame;
    const backend::NativeId overlay = session->Backend->OpenWindow(spec);
    session->Backend->Show(overlay, false);
    const gfx::Rect client = session->Backend->Bounds(session->Frame);
    const gfx::Rect area { client.X + kPulseOrigin.X, client.Y + kPulseOrigin.Y, kPulseSide, kPulseSide };
    const gfx::Bitmap content(kPulseSide, kPulseSide, gfx::MakeColor(48, 96, 192));
    // The first update maps the window (and grabs the background); the
    // measured ones are the ticks that follow.
    session->Backend->PresentOverlay(overlay, area, content, 190);
    backend::X11RoundTrip(*session->Backend);
    std::uint8_t alpha = 190;
    for (auto _ : state) {
        alpha = alpha == 0 ? 190 : std::uint8_t(alpha - 10);
        session->Backend->PresentOverlay(overlay, area, content, alpha);
        // The message loop's next look for events sends what is buffered.
        session->Backend->PollEvent();
        // Not part of a tick: the server is done with it before the next.
        state.PauseTiming();
        backend::X11RoundTrip(*session->Backend);
        Drain(*session->Backend);
        state.ResumeTiming();
    }
    // One update is one tick of a pulse.
    state.SetLabel("pulse tick, its sync untimed; target: CPU at most 20 us");
    session->Backend->CloseWindow(overlay);
}

BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentFrame, shared_memory, backend::X11Options::Transfer::Automatic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentFrame, plain_requests, backend::X11Options::Transfer::PlainRequests)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentOverlay, compositor, backend::X11Options::OverlayBlend::Compositor)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentOverlay, software, backend::X11Options::OverlayBlend::Software)->Unit(benchmark::kMicrosecond);

} // namespace
