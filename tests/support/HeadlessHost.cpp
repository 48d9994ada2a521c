// SPDX-License-Identifier: MIT

#include "tests/support/HeadlessHost.h"

#include "platform/win32/Platform.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace test {

namespace {

// Runs the Windows-shaped API on a headless backend and logs what window procedures receive.
// HeadlessHost gives the backend to win32::InstallBackend and keeps a plain pointer to it for
// moving the clock and the pointer and for reading presented images. Posted messages reach their
// windows when Pump dispatches them. MessageRecorder::Procedure is static, so it finds its
// recorder through gRecorder, which the constructor sets last and the destructor clears.
constexpr int kPumpLimit = 100000;

MessageRecorder* gRecorder = nullptr;

} // namespace

HeadlessHost::HeadlessHost(gfx::Size screen)
{
    auto headless = std::make_unique<backend::HeadlessBackend>(screen);
    // Taken before the move, which leaves the unique_ptr empty.
    FBackend = headless.get();
    win32::InstallBackend(std::move(headless));
}

HeadlessHost::~HeadlessHost()
{
    win32::UninstallBackend();
}

int HeadlessHost::Pump()
{
    MSG message {};
    int count = 0;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The count goes up before the test, so 100000 messages are dispatched and the next one
        // throws.
        if (++count > kPumpLimit)
            throw std::runtime_error("the message queue never runs empty");
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return count;
}

int HeadlessHost::Advance(std::chrono::milliseconds elapsed)
{
    FBackend->Advance(elapsed);
    return Pump();
}

backend::NativeId HeadlessHost::Native(HWND window) const
{
    return win32::NativeWindowOf(window);
}

gfx::Point HeadlessHost::ScreenPoint(HWND window, gfx::Point client) const
{
    POINT point { client.X, client.Y };
    ClientToScreen(window, &point);
    return { point.x, point.y };
}

gfx::Color HeadlessHost::PresentedPixel(HWND window, gfx::Point client) const
{
    const backend::NativeId native = Native(window);
    const gfx::Bitmap* image = FBackend->Presented(native);
    const auto info = FBackend->Window(native);
    if (!image || !info)
        throw std::runtime_error("the window has no presented image");
    // The presented image starts at the window's corner, not the client area's. With the window at
    // (100, 50) and its client area at (104, 70), client (5, 5) is screen (109, 75) and image
    // pixel (9, 25).
    const gfx::Point screen = ScreenPoint(window, client);
    return image->Pixel(screen.X - info->Bounds.X, screen.Y - info->Bounds.Y);
}

void HeadlessHost::MoveTo(HWND window, gfx::Point client)
{
    FBackend->MovePointer(ScreenPoint(window, client));
}

void HeadlessHost::Click(HWND window, gfx::Point client, int button)
{
    FBackend->Click(ScreenPoint(window, client), button);
}

MessageRecorder::MessageRecorder(std::string className, UINT classStyle)
    : FClassName(std::move(className))
{
    if (gRecorder)
        throw std::logic_error("only one MessageRecorder may exist at a time");
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = &MessageRecorder::Procedure;
    windowClass.lpszClassName = FClassName.c_str();
    if (!RegisterClassExA(&windowClass))
        throw std::runtime_error("cannot register " + FClassName + ": " + win32::LastErrorText());
    // Set only after registration succeeds: a constructor that throws runs no destructor, so
    // nothing would clear the pointer.
    gRecorder = this;
}

MessageRecorder::~MessageRecorder()
{
    gRecorder = nullptr;
}

HWND MessageRecorder::CreateTopLevel(RECT bounds, DWORD style, DWORD exStyle, HWND owner)
{
    // The API wants a size, not edges: { 10, 20, 110, 70 } becomes 100 by 50 at (10, 20).
    return CreateWindowExA(exStyle, FClassName.c_str(), "", style, bounds.left, bounds.top, bounds.right - bounds.left,
        bounds.bottom - bounds.top, owner, nullptr, nullptr, nullptr);
}

HWND MessageRecorder::CreateChild(HWND parent, RECT bounds, DWORD style)
{
    return CreateWindowExA(0, FClassName.c_str(), "", style, bounds.left, bounds.top, bounds.right - bounds.left,
        bounds.bottom - bounds.top, parent, nullptr, nullptr, nullptr);
}

std::vector<UINT> MessageRecorder::Ids(HWND window, std::initializer_list<UINT> only) const
{
    std::vector<UINT> ids;
    for (const LoggedMessage& entry : Log) {
        // A null window matches every window, and an empty list below matches every number.
        if (window && entry.Window != window)
            continue;
        if (only.size() && std::find(only.begin(), only.end(), entry.Id) == only.end())
            continue;
        ids.push_back(entry.Id);
    }
    return ids;
}

std::vector<std::pair<HWND, UINT>> MessageRecorder::Sequence(std::initializer_list<UINT> only) const
{
    std::vector<std::pair<HWND, UINT>> sequence;
    for (const LoggedMessage& entry : Log) {
        // Unlike in Ids, an empty list selects nothing here.
        if (std::find(only.begin(), only.end(), entry.Id) != only.end())
            sequence.emplace_back(entry.Window, entry.Id);
    }
    return sequence;
}

int MessageRecorder::Count(HWND window, UINT id) const
{
    return int(std::count_if(
        Log.begin(), Log.end(), [&](const LoggedMessage& entry) { return entry.Window == window && entry.Id == id; }));
}

LRESULT CALLBACK MessageRecorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageRecorder* recorder = gRecorder;
    if (!recorder)
        return DefWindowProcA(window, message, wParam, lParam);
    // Logged before React and DefWindowProcA run, so messages they send to recorded windows come
    // after the one that caused them.
    recorder->Log.push_back(LoggedMessage { window, message, wParam, lParam });
    if (recorder->React) {
        // This tests whether there is an answer, not its value: a returned 0 still counts and
        // skips DefWindowProcA.
        if (const auto answer = recorder->React(window, message, wParam, lParam))
            return *answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace test
