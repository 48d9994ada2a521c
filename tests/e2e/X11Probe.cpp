// SPDX-License-Identifier: MIT

// A small program for the end-to-end tests of the X11 backend: it opens one
// frame through the backend interface, presents a known image, logs every
// event it receives as a line on stdout, and takes commands on stdin (one per
// line) to open overlays and change pixels. It prints READY once the first
// image is on the screen, and exits with 0 when asked to close.
//
// Options: --plain (no shared memory), --overlays=software|compositor,
// --no-activate (show the frame without activating it); --compositor-running
// only answers by its exit status whether a compositor runs.
//
// Commands: overlay X Y W H ALPHA RRGGBB   (frame coordinates)
//           fill X Y W H RRGGBB            (change the frame's pixels)
//           close-overlay | pulse X Y [STEPS] | activate | sync | quit
// "sync" answers "synced" once every event sent before it is logged.

#include "platform/backend/x11/X11Backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr gfx::Size kFrameSize { 305, 161 };
constexpr int kIconSide = 32;
constexpr gfx::Color kLeftColor = gfx::MakeColor(32, 64, 128);
constexpr gfx::Color kRightColor = gfx::MakeColor(200, 40, 40);
constexpr gfx::Color kCornerColor = gfx::MakeColor(255, 255, 255);
constexpr int kCornerSide = 10;
// The icon: opaque red above, half-transparent blue below.
constexpr gfx::Color kIconTop = 0xFFFF0000;
constexpr gfx::Color kIconBottom = 0x800000FF;
// A pulse like a check box's: twenty updates around one point, growing and fading.
constexpr int kPulseSteps = 20;
constexpr int kPulseGlyph = 13;
constexpr auto kPulseTick = std::chrono::milliseconds(10);

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Describe(const backend::NativeEvent& e)
{
    using Kind = backend::NativeEvent::Kind;
    std::ostringstream out;
    switch (e.Type) {
    case Kind::PointerMove:
        out << "move " << e.Position.X << ' ' << e.Position.Y;
        break;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        out << (e.Type == Kind::ButtonDown ? "button-down " : "button-up ") << e.Button << ' ' << e.Position.X << ' '
            << e.Position.Y << " mods=" << e.Modifiers;
        break;
    case Kind::PointerLeave:
        out << "leave";
        break;
    case Kind::KeyDown:
        out << "key-down " << e.VirtualKey << " repeat=" << (e.Repeat ? 1 : 0) << " mods=" << e.Modifiers;
        break;
    case Kind::KeyUp:
        out << "key-up " << e.VirtualKey << " mods=" << e.Modifiers;
        break;
    case Kind::FocusIn:
        out << "focus-in";
        break;
    case Kind::FocusOut:
        out << "focus-out";
        break;
    case Kind::CloseRequest:
        out << "close-request";
        break;
    case Kind::Expose:
        out << "expose " << e.Area.X << ' ' << e.Area.Y << ' ' << e.Area.Width << ' ' << e.Area.Height;
        break;
    case Kind::Moved:
        out << "moved " << e.Area.X << ' ' << e.Area.Y << ' ' << e.Area.Width << ' ' << e.Area.Height;
        break;
    case Kind::Minimized:
        out << "minimized";
        break;
    case Kind::Restored:
        out << "restored";
        break;
    case Kind::Destroyed:
        out << "destroyed";
        break;
    case Kind::SettingsChanged:
        out << "settings-changed";
        break;
    case Kind::AccessibilityStarted:
        out << "accessibility-started";
        break;
    case Kind::AccessibilityStopped:
        out << "accessibility-stopped";
        break;
    case Kind::AccessibleAction:
        out << "accessible-action " << e.Object;
        break;
    case Kind::AccessibleFocus:
        out << "accessible-focus " << e.Object;
        break;
    case Kind::EndRequest:
        out << "end-request";
        break;
    }
    out << " window=" << e.Window;
    return out.str();
}

gfx::Color ParseColor(const std::string& hex)
{
    const unsigned long value = std::stoul(hex, nullptr, 16);
    return gfx::MakeColor(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
}

// Lines from stdin, handed to the main thread, which the reader wakes. The
// reader blocks in a read until the process ends, so what it shares with the
// main thread outlives both, and it wakes the backend only while told it may.
class CommandReader {
public:
    explicit CommandReader(backend::Backend& backend)
        : FShared(std::make_shared<Shared>())
    {
        FShared->Target = &backend;
        std::thread([shared = FShared] { Run(*shared); }).detach();
    }

    ~CommandReader()
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Target = nullptr;
    }

    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    std::deque<std::string> Take()
    {
        const std::lock_guard lock(FShared->Mutex);
        return std::exchange(FShared->Lines, {});
    }

private:
    struct Shared {
        std::mutex Mutex;
        std::deque<std::string> Lines;
        backend::Backend* Target = nullptr;
    };

    static void Run(Shared& shared)
    {
        std::string line;
        while (std::getline(std::cin, line)) {
            const std::lock_guard lock(shared.Mutex);
            shared.Lines.push_back(line);
            if (shared.Target)
                shared.Target->Wake();
        }
    }

    std::shared_ptr<Shared> FShared;
};

class Probe {
public:
    Probe(backend::Backend& backend, bool activate)
        : FBackend(backend)
        , FImage(kFrameSize.Width, kFrameSize.Height, kRightColor)
    {
        for (int y = 0; y < FImage.Height(); ++y) {
            for (int x = 0; x < FImage.Width() / 2; ++x)
                FImage.SetPixel(x, y, kLeftColor);
        }
        for (int y = 0; y < kCornerSide; ++y) {
            for (int x = 0; x < kCornerSide; ++x)
                FImage.SetPixel(x, y, kCornerColor);
        }
        gfx::Bitmap icon(kIconSide, kIconSide, kIconTop);
        for (int y = kIconSide / 2; y < kIconSide; ++y) {
            for (int x = 0; x < kIconSide; ++x)
                icon.SetPixel(x, y, kIconBottom);
        }
        backend::WindowSpec spec;
        spec.Title = "Probe \xE9t\xE9 \x80"; // code page 1252: "Probe été €"
        spec.ClassName = "TProbeForm";
        spec.Bounds = { 0, 0, kFrameSize.Width, kFrameSize.Height };
        spec.Resizable = false;
        spec.Maximizable = false;
        spec.CenterFrame = true;
        spec.Icons = std::span(&icon, 1);
        FFrame = FBackend.OpenWindow(spec);
        FBackend.Show(FFrame, activate);
    }

    // Returns false when the program should end.
    bool Handle(const backend::NativeEvent& event)
    {
        using Kind = backend::NativeEvent::Kind;
        Say(Describe(event));
        switch (event.Type) {
        case Kind::Expose:
            FBackend.Present(FFrame, FImage, event.Area);
            if (!FReady) {
                backend::X11RoundTrip(FBackend); // a round trip: the pixels are on the screen
                FReady = true;
                Say("READY");
                const gfx::Rect bounds = FBackend.Bounds(FFrame);
                Say("bounds " + std::to_string(bounds.X) + ' ' + std::to_string(bounds.Y) + ' '
                    + std::to_string(bounds.Width) + ' ' + std::to_string(bounds.Height));
            }
            return true;
        case Kind::CloseRequest:
        case Kind::EndRequest:
            return false;
        case Kind::Destroyed:
            if (event.Window == FOverlay) {
                FBackend.CloseWindow(FOverlay);
                FOverlay = backend::kNoWindow;
                return true;
            }
            return false;
        default:
            return true;
        }
    }

    bool Command(const std::string& line)
    {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "overlay") {
            gfx::Rect r;
            int alpha = 0;
            std::string color;
            in >> r.X >> r.Y >> r.Width >> r.Height >> alpha >> color;
            ShowOverlay(r, std::uint8_t(alpha), ParseColor(color));
            Say("overlay-shown");
        } else if (verb == "fill") {
            gfx::Rect r;
            std::string color;
            in >> r.X >> r.Y >> r.Width >> r.Height >> color;
            Fill(r, ParseColor(color));
            Say("filled");
        } else if (verb == "close-overlay") {
            CloseOverlay();
            Say("overlay-closed");
        } else if (verb == "pulse") {
            gfx::Point centre;
            int steps = kPulseSteps;
            in >> centre.X >> centre.Y >> steps;
            Pulse(centre, steps);
            Say("pulse-done");
        } else if (verb == "activate") {
            FBackend.Activate(FFrame);
            backend::X11RoundTrip(FBackend);
            Say("activated");
        } else if (verb == "sync") {
            // Every event the server sent before the round trip is logged
            // before the answer, so that a test may take what the log lacks
            // by then as never sent.
            backend::X11RoundTrip(FBackend);
            while (const auto event = FBackend.PollEvent()) {
                if (!Handle(*event))
                    return false;
            }
            Say("synced");
        } else if (verb == "quit") {
            return false;
        } else if (!verb.empty()) {
            Say("unknown-command " + verb);
        }
        return true;
    }

private:
    backend::NativeId OverlayWindow()
    {
        if (FOverlay == backend::kNoWindow) {
            backend::WindowSpec spec;
            spec.Kind = backend::WindowKind::Overlay;
            spec.Title = "Shadow";
            spec.ClassName = "ShadowClass";
            spec.Bounds = { 0, 0, 10, 10 };
            spec.Owner = FFrame;
            FOverlay = FBackend.OpenWindow(spec);
            FBackend.Show(FOverlay, false);
        }
        return FOverlay;
    }

    gfx::Rect OnScreen(gfx::Rect frameArea) const
    {
        const gfx::Rect client = FBackend.Bounds(FFrame);
        return frameArea.Translated(client.X, client.Y);
    }

    void ShowOverlay(gfx::Rect frameArea, std::uint8_t alpha, gfx::Color color)
    {
        const gfx::Bitmap content(std::max(frameArea.Width, 0), std::max(frameArea.Height, 0), color);
        FBackend.PresentOverlay(OverlayWindow(), OnScreen(frameArea), content, alpha);
        backend::X11RoundTrip(FBackend);
    }

    void CloseOverlay()
    {
        if (FOverlay != backend::kNoWindow)
            FBackend.CloseWindow(FOverlay);
        FOverlay = backend::kNoWindow;
        backend::X11RoundTrip(FBackend);
    }

    void Fill(gfx::Rect area, gfx::Color color)
    {
        const gfx::Rect visible = gfx::Intersect(area, FImage.Bounds());
        for (int y = visible.Top(); y < visible.Bottom(); ++y) {
            for (int x = visible.Left(); x < visible.Right(); ++x)
                FImage.SetPixel(x, y, color);
        }
        FBackend.Present(FFrame, FImage, visible);
        backend::X11RoundTrip(FBackend);
    }

    // Longer pulses repeat the course of a normal one.
    void Pulse(gfx::Point centre, int steps)
    {
        for (int step = 1; step <= steps; ++step) {
            const int counter = 255 - 10 * ((step - 1) % kPulseSteps + 1);
            const int margin = kPulseGlyph * 70 / (2 * counter);
            const int side = kPulseGlyph + 2 * margin;
            const gfx::Rect area { centre.X - side / 2, centre.Y - side / 2, side, side };
            const gfx::Bitmap content(side, side, gfx::MakeColor(48, 96, 192));
            FBackend.PresentOverlay(OverlayWindow(), OnScreen(area), content, std::uint8_t(counter - 55));
            // Events keep flowing during the pulse, as in a real program.
            const backend::Milliseconds until = FBackend.Now() + kPulseTick;
            while (FBackend.Now() < until) {
                if (const auto event = FBackend.WaitEvent(until - FBackend.Now()))
                    Handle(*event);
            }
        }
        CloseOverlay();
    }

    backend::Backend& FBackend;
    gfx::Bitmap FImage;
    backend::NativeId FFrame = backend::kNoWindow;
    backend::NativeId FOverlay = backend::kNoWindow;
    bool FReady = false;
};

} // namespace

int main(int argc, char** argv)
{
    backend::X11Options options;
    bool activate = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plain") {
            options.Pixels = backend::X11Options::Transfer::PlainRequests;
        } else if (arg == "--overlays=software") {
            options.Overlays = backend::X11Options::OverlayBlend::Software;
        } else if (arg == "--overlays=compositor") {
            options.Overlays = backend::X11Options::OverlayBlend::Compositor;
        } else if (arg == "--compositor-running") {
            return backend::X11CompositorRunning() ? 0 : 1;
        } else if (arg == "--no-activate") {
            activate = false;
        } else {
            std::fprintf(stderr, "e2e-x11-probe: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    int code = 0;
    try {
        const std::unique_ptr<backend::Backend> backend = backend::CreateX11Backend(options);
        Probe probe(*backend, activate);
        CommandReader commands(*backend);
        bool running = true;
        while (running) {
            const auto event = backend->WaitEvent(std::nullopt);
            if (event && !probe.Handle(*event))
                break;
            for (const std::string& line : commands.Take())
                running = running && probe.Command(line);
        }
        Say("closing");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e-x11-probe: %s\n", error.what());
        code = 2;
    }
    // The reader thread may still sit in a read of stdin; ending here skips
    // the static destructors it could race with.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
