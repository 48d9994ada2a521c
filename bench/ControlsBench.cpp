// SPDX-License-Identifier: MIT

// The check control and the demo form on the headless backend: one control's
// paint and the whole demo form's, one tick and the whole course of the hover
// fade and of the pulse, and reading the demo's stored form into a new form.
//
// A "Tick" row times exactly one 10 ms timer tick as the message loop handles
// it (the clock moves on, the queue is emptied, the idle-time pointer check
// runs) and nothing else: the work that gets a control back to where the next
// tick can be measured (leaving and entering again, starting a new pulse) is
// kept out of the timed part. Those rows take manual wall-clock time around
// each tick; their counter "median_us" is the figure to read, since on a busy
// machine the mean takes in every preemption. For the other rows, which time
// their whole loop, the CPU column is the one to read for the same reason.

#include "controls/NimboCheck.h"
#include "demo/Unit1.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Bmp.h"
#include "platform/win32/User.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Nimbocheck::TNimboCheck;

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr int kFrame = 13; // frame side of the demo's strips
constexpr int kFrames = 6; // five states and the check mark
constexpr int kFadeTicks = 19; // eighteen blends and the closing paint
constexpr int kPulseTicks = 21; // twenty updates and the closing tick
constexpr int kLargestPulseTick = 20; // the update that stretches to 29 x 29
constexpr WORD kSpaceKey = 32;
constexpr gfx::Point kAway { 1000, 700 };
constexpr RECT kCheckBounds { 24, 16, 105, 29 }; // NimboCheck1 of the demo form
constexpr vcl::TColor kCaptionColour = 2636356; // the demo's caption colour

// A strip shaped like the demo's: five opaque state frames, each a border
// around a vertical gradient, and a check mark with premultiplied alpha that
// is soft along its edges, so the mark's blend takes its per-pixel path.
gfx::Bitmap MakeStrip()
{
    gfx::Bitmap strip(kFrame, kFrame * kFrames, 0);
    for (int k = 0; k < kFrames - 1; ++k) {
        for (int y = 0; y < kFrame; ++y) {
            for (int x = 0; x < kFrame; ++x) {
                const bool border = x == 0 || y == 0 || x == kFrame - 1 || y == kFrame - 1;
                const auto shade = std::uint8_t(border ? 0x7E - 8 * k : 0xF4 - 3 * y - 10 * k);
                strip.SetPixel(x, k * kFrame + y, gfx::MakeColor(shade, std::uint8_t(shade - 0x20), 0x34 + 20 * k));
            }
        }
    }
    // The mark: a tick whose alpha falls off with the distance from its two strokes.
    const int top = (kFrames - 1) * kFrame;
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            const double shortStroke = std::abs((y - 7.0) - (x - 3.0)) + (x < 3 || x > 6 ? 4.0 : 0.0);
            const double longStroke = std::abs((y - 10.0) + (x - 6.0)) + (x < 6 || x > 10 ? 4.0 : 0.0);
            const double distance = std::min(shortStroke, longStroke);
            const int alpha = std::clamp(int(std::lround(255.0 * (1.6 - distance))), 0, 255);
            const auto channel = [alpha](int value) { return std::uint8_t(value * alpha / 255); };
            strip.SetPixel(
                x, top + y, gfx::MakeColor(channel(0x82), channel(0x42), channel(0x2C), std::uint8_t(alpha)));
        }
    }
    return strip;
}

// Paint belongs to the control; the benchmark reaches it as a derived class may.
struct PaintAccess : TNimboCheck {
    static void Run(TNimboCheck& check)
    {
        void (TNimboCheck::*paint)() = &PaintAccess::Paint;
        (check.*paint)();
    }
};

// The class library on a headless backend, the application object, and one
// shown form of the demo's client size that an animation's control sits on.
class Session {
public:
    Session()
    {
        auto headless = std::make_unique<backend::HeadlessBackend>();
        FScreen = headless.get();
        vcl::InstallBackend(std::move(headless));
        FApplication = std::make_unique<vcl::TApplication>(nullptr);
    }
    ~Session()
    {
        FApplication.reset();
        vcl::UninstallBackend();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    backend::HeadlessBackend& Screen() { return *FScreen; }
    vcl::TApplication& Application() { return *FApplication; }

    // What the message loop does before it waits: every waiting message,
    // then the idle-time check of the control under the pointer.
    void Pump()
    {
        FApplication->ProcessMessages();
        FApplication->DoMouseIdle();
        FApplication->ProcessMessages();
    }
    void Tick()
    {
        FScreen->Advance(kTick);
        FApplication->ProcessMessages();
        FApplication->DoMouseIdle();
    }

    // A shown form with one check control like the demo's first: 81 x 13, a
    // 13 x 78 strip, checked, captioned "NimboCheck". Radio, so that a press
    // leaves it checked and every pulse draws the mark.
    TNimboCheck* NewCheckOnForm()
    {
        auto* form = new vcl::TForm(FApplication.get(), 0);
        form->SetBounds(0, 0, 305, 161);
        form->Show();
        auto* check = new TNimboCheck(form);
        check->SetParent(form);
        check->SetBounds(kCheckBounds.left, kCheckBounds.top, kCheckBounds.right - kCheckBounds.left,
            kCheckBounds.bottom - kCheckBounds.top);
        vcl::TBitmap strip;
        const std::vector<std::uint8_t> bytes = gfx::EncodeBmp(MakeStrip());
        strip.LoadFromBytes(bytes);
        check->SetImages(&strip);
        vcl::TFont font;
        font.SetName("MS Sans Serif");
        font.SetHeight(-11);
        font.SetColor(kCaptionColour);
        check->SetFont(&font);
        check->SetCaption("NimboCheck");
        check->SetRadio(true);
        check->SetChecked(true);
        Pump();
        check->SetFocus();
        Pump();
        return check;
    }

    void PointerOver(TNimboCheck* check)
    {
        const POINT at = check->ClientToScreen({ 3, 3 });
        FScreen->MovePointer({ at.x, at.y });
        Pump();
    }
    void PointerAway()
    {
        FScreen->MovePointer(kAway);
        Pump();
    }
    void PressSpace()
    {
        FScreen->PressKey(kSpaceKey);
        Pump();
        FScreen->ReleaseKey(kSpaceKey);
        Pump();
    }

    // The demo's form, made and shown as the program does it.
    TForm1* CreateDemoForm()
    {
        FApplication->CreateForm(Form1);
        Form1->Show();
        Pump();
        return Form1;
    }

private:
    backend::HeadlessBackend* FScreen = nullptr; // owned by the installed window layer
    std::unique_ptr<vcl::TApplication> FApplication;
};

// Wall-clock samples of one timed step each. The mean (the row's time) takes
// in every time the machine preempted the step; the median, reported as the
// counter "median_us", mostly does not, and is the figure to compare.
class StepTimes {
public:
    template <typename Step> void Time(benchmark::State& state, Step step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        FSamples.push_back(seconds);
    }
    void Report(benchmark::State& state)
    {
        if (FSamples.empty())
            return;
        const auto middle = FSamples.begin() + std::ptrdiff_t(FSamples.size() / 2);
        std::nth_element(FSamples.begin(), middle, FSamples.end());
        state.counters["median_us"] = *middle * 1e6;
        state.SetItemsProcessed(state.iterations());
    }

private:
    std::vector<double> FSamples;
};

// Runs one tick per iteration, timing the tick alone; prepare() runs untimed
// before it and gets the control ready for another measured tick.
void TimeTicks(benchmark::State& state, Session& session, const std::function<void()>& prepare)
{
    StepTimes times;
    for (auto _ : state) {
        prepare();
        times.Time(state, [&] { session.Tick(); });
    }
    times.Report(state);
}

// Every windowed control of a parent, children before grandchildren.
void CollectWindowed(vcl::TWinControl* parent, std::vector<vcl::TWinControl*>& into)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (auto* child = dynamic_cast<vcl::TWinControl*>(parent->Controls(i))) {
            into.push_back(child);
            CollectWindowed(child, into);
        }
    }
}

// ---- Paint -----------------------------------------------------------------

// One Paint of the demo-sized control: the frame stretched at 1:1, the mark
// blended over it, three background fills and the caption.
void BM_PaintCheck(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    for (auto _ : state)
        PaintAccess::Run(*check);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintCheck)->Unit(benchmark::kMicrosecond);

// The same paint asked for through the window system: the control's window
// invalidated, then WM_PAINT with its paint request and the present of the
// changed rectangle to the backend.
void BM_PaintCheckThroughWmPaint(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    for (auto _ : state) {
        InvalidateRect(check->Handle(), nullptr, FALSE);
        session.Application().ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintCheckThroughWmPaint)->Unit(benchmark::kMicrosecond);

// Every check control of the demo form painted once, directly.
void BM_DemoFormPaintChecks(benchmark::State& state)
{
    Session session;
    TForm1* form = session.CreateDemoForm();
    std::vector<vcl::TWinControl*> windowed;
    CollectWindowed(form, windowed);
    std::vector<TNimboCheck*> checks;
    for (vcl::TWinControl* control : windowed) {
        if (auto* check = dynamic_cast<TNimboCheck*>(control))
            checks.push_back(check);
    }
    for (auto _ : state) {
        for (TNimboCheck* check : checks)
            PaintAccess::Run(*check);
    }
    state.counters["controls"] = double(checks.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(checks.size()));
}
BENCHMARK(BM_DemoFormPaintChecks)->Unit(benchmark::kMicrosecond);

// The whole demo form repainted as after being uncovered: the form and all
// its children invalidated, then every paint request handled and the frame
// presented to the backend.
void BM_DemoFormRepaint(benchmark::State& state)
{
    Session session;
    TForm1* form = session.CreateDemoForm();
    std::vector<vcl::TWinControl*> windowed;
    CollectWindowed(form, windowed);
    for (auto _ : state) {
        InvalidateRect(form->Handle(), nullptr, TRUE);
        for (vcl::TWinControl* control : windowed)
            InvalidateRect(control->Handle(), nullptr, TRUE);
        session.Application().ProcessMessages();
    }
    state.counters["children"] = double(windowed.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoFormRepaint)->Unit(benchmark::kMicrosecond);

// ---- Hover fade ------------------------------------------------------------

// One blending tick of a running fade. A fade that has made its eighteen
// blends is started again, untimed, by the pointer leaving and coming back.
void BM_HoverFadeTick(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    constexpr int kLastBlend = 90;
    int fades = 0;
    TimeTicks(state, session, [&] {
        if (check->HoverTimer()->Enabled() && check->HoverAlpha() < kLastBlend)
            return;
        session.PointerAway();
        session.PointerOver(check);
        ++fades;
    });
    // Eighteen when every fade ran its course of blends.
    state.counters["ticks_per_fade"] = double(state.iterations()) / std::max(fades, 1);
}
BENCHMARK(BM_HoverFadeTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The tick handler's own work alone (the constant-alpha blend of the 13 x 13
// image onto the control), called without the message loop around it.
void BM_HoverFadeTickHandler(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    constexpr int kLastBlend = 90;
    vcl::TTimer* timer = check->HoverTimer();
    StepTimes times;
    for (auto _ : state) {
        if (!timer->Enabled() || check->HoverAlpha() >= kLastBlend) {
            session.PointerAway();
            session.PointerOver(check);
        }
        times.Time(state, [&] { timer->OnTimer()(timer); });
    }
    times.Report(state);
}
BENCHMARK(BM_HoverFadeTickHandler)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole fade: the pointer enters (the fade's image is drawn), eighteen
// blends and the closing paint. The pointer leaving again is not timed.
void BM_HoverFade(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    for (auto _ : state) {
        session.PointerOver(check);
        for (int i = 0; i < kFadeTicks; ++i)
            session.Tick();
        state.PauseTiming();
        session.PointerAway();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HoverFade)->Unit(benchmark::kMicrosecond);

// ---- Pulse -----------------------------------------------------------------

// The ticks of pulses one by one, each row's figure the mean over a pulse's
// twenty-one ticks: twenty updates (the glyph stretched to 15 x 15 up to
// 29 x 29, then the layered window updated) and the closing tick that
// destroys the window. A new pulse is started, untimed, by Space.
void BM_PulseTick(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    int pulses = 0;
    TimeTicks(state, session, [&] {
        if (check->ShadowTimer()->Enabled())
            return;
        session.PressSpace();
        ++pulses;
    });
    // Twenty-one when every pulse ran its whole course.
    state.counters["ticks_per_pulse"] = double(state.iterations()) / std::max(pulses, 1);
}
BENCHMARK(BM_PulseTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The pulse's most expensive update alone: the twentieth, which stretches
// the glyph to 29 x 29. The nineteen ticks before it are not timed.
void BM_PulseLargestTick(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    TimeTicks(state, session, [&] {
        if (check->ShadowTimer()->Enabled())
            session.Tick(); // the closing tick of the pulse before
        session.PressSpace();
        for (int i = 1; i < kLargestPulseTick; ++i)
            session.Tick();
    });
    // The side of the image the timed update stretched the glyph to.
    const vcl::TBitmap* image = check->ShadowBitmap();
    state.counters["side"] = image ? image->Width() : 0;
}
BENCHMARK(BM_PulseLargestTick)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);

// A whole pulse as Space starts it: the key going down and up (the toggle's
// paints and the pulse window made), twenty updates and the closing tick.
void BM_Pulse(benchmark::State& state)
{
    Session session;
    TNimboCheck* check = session.NewCheckOnForm();
    for (auto _ : state) {
        session.PressSpace();
        for (int i = 0; i < kPulseTicks; ++i)
            session.Tick();
    }
    benchmark::DoNotOptimize(check->ShadowWnd());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pulse)->Unit(benchmark::kMicrosecond);

// ---- Reading the stored form -----------------------------------------------

// The demo's stored form (ten components, five strips of 4 KB) read from its
// embedded binary resource into a newly constructed form that is never shown.
// Freeing the form is not timed.
void BM_ReadDemoForm(benchmark::State& state)
{
    Session session;
    int windows = 0;
    for (auto _ : state) {
        auto owner = std::make_unique<vcl::TComponent>(nullptr);
        auto* form = new TForm1(owner.get());
        form->ReadFromResource();
        state.PauseTiming();
        std::vector<vcl::TWinControl*> windowed;
        CollectWindowed(form, windowed);
        windows = int(std::count_if(windowed.begin(), windowed.end(), [](vcl::TWinControl* control) {
            return control->HandleAllocated();
        })) + (form->HandleAllocated() ? 1 : 0);
        owner.reset();
        state.ResumeTiming();
    }
    // How many window handles reading made; a windowless read makes none.
    state.counters["windows"] = windows;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDemoForm)->Unit(benchmark::kMicrosecond);

} // namespace
