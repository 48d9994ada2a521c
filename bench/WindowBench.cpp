// SPDX-License-Identifier: MIT

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win32/Platform.h"
#include "platform/win32/User.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// Times the ways a message reaches a window procedure, with a headless backend in place of a real
// display. Each benchmark builds a Setting before its loop, so creating the window is not timed.
// SendRoundTrip calls Answer through SendMessageA; the others give the queue or the backend
// something to deliver, then empty the queue with Drain.
LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return LRESULT(wParam) + lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A headless backend with one visible frame whose procedure answers WM_USER.
class Setting {
public:
    Setting()
    {
        auto headless = std::make_unique<backend::HeadlessBackend>();
        // Taken before the move below, which hands ownership to the win32 layer; the raw pointer
        // must not be used after UninstallBackend.
        FBackend = headless.get();
        win32::InstallBackend(std::move(headless));
        WNDCLASSEXA windowClass {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &Answer;
        windowClass.lpszClassName = "BenchWindow";
        RegisterClassExA(&windowClass);
        Window = CreateWindowExA(0, "BenchWindow", "", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, nullptr,
            nullptr, nullptr, nullptr);
        // Clears what creating the visible window queued, so the first measured round doesn't pay
        // for it.
        Drain();
    }
    ~Setting() { win32::UninstallBackend(); }

    static int Drain()
    {
        MSG message {};
        int count = 0;
        // PeekMessageA returns zero on an empty queue, where GetMessageA would wait; the null
        // window takes messages for the children too.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
            ++count;
        }
        return count;
    }

    backend::HeadlessBackend& Backend() { return *FBackend; }
    HWND Window = nullptr;

private:
    backend::HeadlessBackend* FBackend = nullptr;
};

void SendRoundTrip(benchmark::State& state)
{
    Setting setting;
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageA(setting.Window, WM_USER, ++i, 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SendRoundTrip);

// Posts a batch of messages, then takes each off the queue and dispatches it.
void PostAndDispatch(benchmark::State& state)
{
    Setting setting;
    const int batch = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            PostMessageA(setting.Window, WM_USER, WPARAM(i), 0);
        benchmark::DoNotOptimize(Setting::Drain());
    }
    // Counts messages, not rounds: 10 rounds with a batch of 64 are 640 items.
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PostAndDispatch)->Arg(1)->Arg(64)->Arg(1024);

// One 10 ms timer: advance the clock, find the due timer, dispatch its tick.
void TimerTick(benchmark::State& state)
{
    Setting setting;
    SetTimer(setting.Window, 1, 10, nullptr);
    for (auto _ : state) {
        // Advances by the timer's whole period; a shorter step would leave some rounds without a
        // due tick.
        setting.Backend().Advance(std::chrono::milliseconds(10));
        benchmark::DoNotOptimize(Setting::Drain());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TimerTick);

// A pointer move injected into the backend, translated, hit-tested among
// nine children and dispatched as WM_MOUSEMOVE.
void PointerMove(benchmark::State& state)
{
    Setting setting;
    for (int i = 0; i < 9; ++i) {
        // Three columns and three rows with 10-pixel gaps: i = 5 lands at 190, 70.
        CreateWindowExA(0, "BenchWindow", "", WS_CHILD | WS_VISIBLE, 10 + (i % 3) * 90, 10 + (i / 3) * 60, 80, 50,
            setting.Window, nullptr, nullptr, nullptr);
    }
    Setting::Drain();
    int x = 0;
    for (auto _ : state) {
        // Each round moves to a different x, wrapping from 294 to 1; as 7 and 300 share no factor,
        // all 300 positions come up before one repeats.
        x = (x + 7) % 300;
        setting.Backend().MovePointer({ x, 100 });
        benchmark::DoNotOptimize(Setting::Drain());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointerMove);

} // namespace
