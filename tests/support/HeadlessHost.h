// SPDX-License-Identifier: MIT

#pragma once

// A headless backend installed into the Windows-shaped API for the life of
// one test, with the message pump and the input a test needs, and a window
// class that records every message its windows receive.

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/win32/User.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace test {

class HeadlessHost {
public:
    explicit HeadlessHost(gfx::Size screen = backend::HeadlessBackend::kDefaultScreenSize);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    backend::HeadlessBackend& Backend() { return *FBackend; }

    // Dispatches messages until none is left, without waiting; returns how
    // many. Throws when they never run out (a window that never validates).
    int Pump();
    // Moves the clock on, then pumps.
    int Advance(std::chrono::milliseconds elapsed);

    backend::NativeId Native(HWND window) const;
    // A point of a window's client area in screen coordinates.
    gfx::Point ScreenPoint(HWND window, gfx::Point client) const;
    // The pixel the backend last received for a window's client point.
    gfx::Color PresentedPixel(HWND window, gfx::Point client) const;

    void MoveTo(HWND window, gfx::Point client);
    void Click(HWND window, gfx::Point client, int button = 1);

private:
    backend::HeadlessBackend* FBackend = nullptr; // owned by the installed API
};

struct LoggedMessage {
    HWND Window = nullptr;
    UINT Id = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
};

// A registered window class whose procedure logs every message and then
// passes it to DefWindowProcA, unless React answers it. One recorder may
// exist at a time.
class MessageRecorder {
public:
    explicit MessageRecorder(std::string className = "RecordingWindow", UINT classStyle = 0);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const char* ClassName() const { return FClassName.c_str(); }

    HWND CreateTopLevel(RECT bounds, DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
        DWORD exStyle = 0, HWND owner = nullptr);
    HWND CreateChild(HWND parent, RECT bounds, DWORD style = WS_CHILD | WS_VISIBLE);

    // Message numbers received, in order; by one window, and only those listed when a list is given.
    std::vector<UINT> Ids(HWND window = nullptr, std::initializer_list<UINT> only = {}) const;
    // (window, number) pairs, in order, of the listed numbers.
    std::vector<std::pair<HWND, UINT>> Sequence(std::initializer_list<UINT> only) const;
    int Count(HWND window, UINT id) const;
    void Clear() { Log.clear(); }

    std::vector<LoggedMessage> Log;
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> React;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::string FClassName;
};

} // namespace test
