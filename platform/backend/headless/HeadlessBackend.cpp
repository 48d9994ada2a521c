// SPDX-License-Identifier: MIT

#include "platform/backend/headless/HeadlessBackend.h"

#include "platform/gfx/Kernels.h"

#include <algorithm>

namespace backend {

namespace {

// Virtual-key codes of the modifier keys, left/right variants included.
bool IsShift(std::uint16_t key)
{
    return key == 0x10 || key == 0xA0 || key == 0xA1;
}
bool IsControl(std::uint16_t key)
{
    return key == 0x11 || key == 0xA2 || key == 0xA3;
}
bool IsAlt(std::uint16_t key)
{
    return key == 0x12 || key == 0xA4 || key == 0xA5;
}

// Maps buttons 1, 2 and 3 to the bits 1, 2 and 4. Another number gives 0, which PressButton and
// ReleaseButton take as a reason to ignore the call.
unsigned ButtonBit(int button)
{
    return button >= 1 && button <= 3 ? 1u << (button - 1) : 0;
}

} // namespace

HeadlessBackend::HeadlessBackend(gfx::Size screen)
    : FScreenSize(screen)
{
}

std::unique_ptr<Backend> CreateHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

// The pointer aims into a std::map node, so it stays valid while other windows come and go, until
// Forget erases this one. Null stands for an id with no record, and callers test for it.
HeadlessBackend::NativeWindow* HeadlessBackend::FindWindow(NativeId window)
{
    const auto it = FWindows.find(window);
    return it == FWindows.end() ? nullptr : &it->second;
}

const HeadlessBackend::NativeWindow* HeadlessBackend::FindWindow(NativeId window) const
{
    const auto it = FWindows.find(window);
    return it == FWindows.end() ? nullptr : &it->second;
}

// Fills the record first, then enters its id in both FWindows and FStacking. The two must hold the
// same ids, because WindowAt, Raise and Screen look stacked ids up with at(). A new window stays
// hidden until Show.
NativeId HeadlessBackend::OpenWindow(const WindowSpec& spec)
{
    NativeWindow window;
    // Ids count up and are not reused, so a late call with a closed window's id finds no record
    // instead of a newer window.
    window.Info.Id = FNextId++;
    window.Info.Kind = spec.Kind;
    window.Info.Title = spec.Title;
    window.Info.ClassName = spec.ClassName;
    window.Info.Bounds = spec.Bounds;
    window.Info.Resizable = spec.Resizable;
    window.Info.Minimizable = spec.Minimizable;
    window.Info.Maximizable = spec.Maximizable;
    window.Info.Owner = spec.Owner;
    window.Info.Dialog = spec.Dialog;
    TakeIcon(window, spec.Icons);
    // No decorations here: the frame is the client area, so centring the
    // frame centres the client area.
    if (spec.Kind == WindowKind::Frame && spec.CenterFrame) {
        // On a 1024x768 screen a 400x300 frame lands at X = (1024 - 400) / 2 = 312 and Y = (768 -
        // 300) / 2 = 234. A frame larger than the screen gets negative coordinates.
        window.Info.Bounds.X = (FScreenSize.Width - spec.Bounds.Width) / 2;
        window.Info.Bounds.Y = (FScreenSize.Height - spec.Bounds.Height) / 2;
    }
    if (spec.Kind == WindowKind::Frame)
        window.Image.Reset(spec.Bounds.Width, spec.Bounds.Height, kUnpresentedColor);
    const NativeId id = window.Info.Id;
    FWindows.emplace(id, std::move(window));
    FStacking.push_back(id);
    // push_back placed a new frame above any overlays; Raise moves it back below them.
    Raise(id);
    return id;
}

// Clears the focus, pointer and grab references without queuing events, since the window that
// would hear of them is gone.
void HeadlessBackend::Forget(NativeId window)
{
    FWindows.erase(window);
    std::erase(FStacking, window);
    if (FFocused == window)
        FFocused = kNoWindow;
    if (FUnderPointer == window)
        FUnderPointer = kNoWindow;
    if (FGrab == window)
        FGrab = kNoWindow;
    // Events still waiting for this window go too, so the program gets no input for an id it can
    // no longer look up.
    std::erase_if(FEvents, [window](const NativeEvent& event) { return event.Window == window; });
}

// Queues nothing, unlike DestroyFromOutside, which announces the loss to the program.
void HeadlessBackend::CloseWindow(NativeId window)
{
    Forget(window);
}

// Changes the record silently; MoveFromOutside adds the Moved event. A frame's image is resized
// along with its bounds because Present clips against the image.
void HeadlessBackend::SetBounds(NativeId window, gfx::Rect clientArea)
{
    NativeWindow* record = FindWindow(window);
    if (!record)
        return;
    record->Info.Bounds = clientArea;
    if (record->Info.Kind == WindowKind::Frame)
        record->Image.Resize(clientArea.Width, clientArea.Height, kUnpresentedColor);
}

gfx::Rect HeadlessBackend::Bounds(NativeId window) const
{
    const NativeWindow* record = FindWindow(window);
    return record ? record->Info.Bounds : gfx::Rect {};
}

void HeadlessBackend::SetTitle(NativeId window, std::string_view title)
{
    if (NativeWindow* record = FindWindow(window))
        record->Info.Title = std::string(title);
}

void HeadlessBackend::SetIcon(NativeId window, std::span<const gfx::Bitmap> icons)
{
    if (NativeWindow* record = FindWindow(window))
        TakeIcon(*record, icons);
}

// Replaces all images at once and rebuilds IconSizes and HasIcon from the stored list, so the
// three agree. An empty span removes the icon.
void HeadlessBackend::TakeIcon(NativeWindow& window, std::span<const gfx::Bitmap> icons)
{
    window.Icons.assign(icons.begin(), icons.end());
    window.Info.IconSizes.clear();
    for (const gfx::Bitmap& icon : window.Icons)
        window.Info.IconSizes.push_back(icon.Dimensions());
    window.Info.HasIcon = !window.Icons.empty();
}

// Also ends a minimized state, but without the Restored and Expose events that Restore queues. An
// overlay is raised yet gets no focus, which only frames can hold.
void HeadlessBackend::Show(NativeId window, bool activate)
{
    NativeWindow* record = FindWindow(window);
    if (!record)
        return;
    record->Info.Visible = true;
    record->Info.Minimized = false;
    Raise(window);
    if (activate && record->Info.Kind == WindowKind::Frame)
        SetFocused(window);
}

void HeadlessBackend::Hide(NativeId window)
{
    NativeWindow* record = FindWindow(window);
    if (!record)
        return;
    record->Info.Visible = false;
    // Goes through SetFocused instead of a plain assignment, so that the window still gets its
    // FocusOut.
    if (FFocused == window)
        SetFocused(kNoWindow);
    if (FUnderPointer == window)
        FUnderPointer = kNoWindow;
}

// Needs a visible frame, while Focus, the injected counterpart, does not check visibility.
void HeadlessBackend::Activate(NativeId window)
{
    const NativeWindow* record = FindWindow(window);
    if (!record || record->Info.Kind != WindowKind::Frame || !record->Info.Visible)
        return;
    Raise(window);
    SetFocused(window);
}

void HeadlessBackend::Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty)
{
    NativeWindow* record = FindWindow(window);
    if (!record || record->Info.Kind != WindowKind::Frame)
        return;
    // Clipping to both bitmaps keeps the row copies within bounds. If both are 100x50 and dirty
    // starts at (80, 40) with size 40x40, the area shrinks to 20x10, so ten rows of 20 pixels are
    // copied from column 80 on.
    const gfx::Rect area = gfx::Intersect(gfx::Intersect(dirty, image.Bounds()), record->Image.Bounds());
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        const auto from = image.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        std::copy(from.begin(), from.end(), record->Image.Row(y).begin() + area.X);
    }
    // Counts each call that reaches a frame, even when the clipped area is empty.
    ++record->Info.PresentCount;
}

void HeadlessBackend::PresentOverlay(
    NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha)
{
    NativeWindow* record = FindWindow(window);
    if (!record || record->Info.Kind != WindowKind::Overlay)
        return;
    // Position, alpha and the whole image are replaced together; there is no dirty area.
    // Visibility stays as it was, so an overlay that is not shown yet remains absent from Screen.
    record->Info.Bounds = screenArea;
    record->Info.Alpha = alpha;
    record->Image = content;
    ++record->Info.PresentCount;
    Raise(window);
}

std::optional<NativeEvent> HeadlessBackend::WaitEvent(std::optional<Milliseconds> timeout)
{
    // The handler runs only when the queue is empty. Input it injects is returned by the PollEvent
    // below, within the same call.
    if (FEvents.empty() && FIdleHandler)
        FIdleHandler();
    if (auto event = PollEvent())
        return event;
    // Without an idle handler nothing can ever arrive during an endless wait.
    // With one, the handler may have changed the program's state directly
    // (posted a message), so the caller gets another look, up to a limit.
    if (!timeout && !FIdleHandler)
        throw BackendError("headless backend: the program waits for input without a time-out, and none is queued");
    // With auto-advance, an empty wait of 50 ms moves FNow on by 50 ms. That counts as progress,
    // so the stuck counter starts again.
    if (timeout && FAutoAdvance) {
        FNow += *timeout;
        FEmptyWaits = 0;
        return std::nullopt;
    }
    // Counts waits in a row that neither deliver an event nor move the clock; with a limit of
    // 10000, the 10001st throws. The reset before the throw gives a caller that catches the error
    // a full count again.
    if (++FEmptyWaits > kStuckWaitLimit) {
        FEmptyWaits = 0;
        throw BackendError(timeout ? "headless backend: the program keeps waiting for time to pass; advance the clock"
                                   : "headless backend: the program keeps waiting for input that never comes");
    }
    return std::nullopt;
}

// Takes the oldest event without running the idle handler or moving the clock. A delivered event
// is progress, so it resets FEmptyWaits.
std::optional<NativeEvent> HeadlessBackend::PollEvent()
{
    if (FEvents.empty())
        return std::nullopt;
    NativeEvent event = FEvents.front();
    FEvents.pop_front();
    FEmptyWaits = 0;
    return event;
}

// ---------------------------------------------------------------- injected input

void HeadlessBackend::Queue(NativeEvent event)
{
    FEmptyWaits = 0;
    FEvents.push_back(std::move(event));
}

unsigned HeadlessBackend::ModifierMask() const
{
    return (FShift ? modifier::Shift : 0) | (FControl ? modifier::Control : 0) | (FAlt ? modifier::Alt : 0);
}

// The client position is the pointer minus the window's origin: a pointer at (150, 120) and a
// window at (100, 100) give (50, 20). During a grab the pointer may be outside the window, so the
// result can be negative or beyond its size.
NativeEvent HeadlessBackend::PointerEvent(NativeEvent::Kind kind, NativeId window) const
{
    NativeEvent event;
    event.Type = kind;
    event.Window = window;
    event.ScreenPosition = FPointer;
    if (const NativeWindow* record = FindWindow(window))
        event.Position = { FPointer.X - record->Info.Bounds.X, FPointer.Y - record->Info.Bounds.Y };
    event.Modifiers = ModifierMask();
    return event;
}

// Searches from the top of the stacking order down, so the first hit is the topmost window at that
// point. Over the bare desktop the result is kNoWindow.
NativeId HeadlessBackend::WindowAt(gfx::Point screen) const
{
    for (auto it = FStacking.rbegin(); it != FStacking.rend(); ++it) {
        const NativeWindow& window = FWindows.at(*it);
        // Overlays let the pointer through to whatever lies beneath.
        if (window.Info.Kind == WindowKind::Overlay || !window.Info.Visible || window.Info.Minimized)
            continue;
        if (window.Info.Bounds.Contains(screen))
            return *it;
    }
    return kNoWindow;
}

void HeadlessBackend::MovePointer(gfx::Point screen)
{
    // Has to be set before an event is built, because PointerEvent reads FPointer. The leave event
    // therefore carries the new position already.
    FPointer = screen;
    const NativeId under = WindowAt(screen);
    // Like X11 crossing events: the window left hears of it, also during a
    // drag, while the motion itself keeps going to the grabbing window.
    if (FUnderPointer != kNoWindow && FUnderPointer != under)
        Queue(PointerEvent(NativeEvent::Kind::PointerLeave, FUnderPointer));
    FUnderPointer = under;
    const NativeId target = FGrab != kNoWindow ? FGrab : under;
    if (target != kNoWindow)
        Queue(PointerEvent(NativeEvent::Kind::PointerMove, target));
}

void HeadlessBackend::PressButton(int button)
{
    const unsigned bit = ButtonBit(button);
    if (bit == 0)
        return;
    // While another button is held, its window remains the target, wherever the pointer is now.
    const NativeId target = FGrab != kNoWindow ? FGrab : WindowAt(FPointer);
    // Recorded even over the bare desktop, since ReleaseButton ignores a button that is not marked
    // as down.
    FButtons |= bit;
    if (target == kNoWindow)
        return;
    // From here until the last button is released, moves and buttons go to this window, so a drag
    // continues past its edges.
    FGrab = target;
    NativeEvent event = PointerEvent(NativeEvent::Kind::ButtonDown, target);
    event.Button = button;
    Queue(event);
}

void HeadlessBackend::ReleaseButton(int button)
{
    const unsigned bit = ButtonBit(button);
    if (bit == 0 || !(FButtons & bit))
        return;
    FButtons &= ~bit;
    // The target is read before the grab is dropped, so the last release still reaches the
    // grabbing window. With buttons 1 and 3 down FButtons is 5; releasing 1 leaves 4 and keeps the
    // grab, releasing 3 leaves 0 and ends it.
    const NativeId target = FGrab != kNoWindow ? FGrab : WindowAt(FPointer);
    if (FButtons == 0)
        FGrab = kNoWindow;
    if (target == kNoWindow)
        return;
    NativeEvent event = PointerEvent(NativeEvent::Kind::ButtonUp, target);
    event.Button = button;
    Queue(event);
}

void HeadlessBackend::Click(gfx::Point screen, int button)
{
    // The move comes first because PressButton picks its target from the pointer position.
    MovePointer(screen);
    PressButton(button);
    ReleaseButton(button);
}

void HeadlessBackend::PressKey(std::uint16_t virtualKey, bool repeat)
{
    // The event carries the modifiers held before it, as an X key event does.
    if (FFocused != kNoWindow) {
        NativeEvent event;
        event.Type = NativeEvent::Kind::KeyDown;
        event.Window = FFocused;
        event.VirtualKey = virtualKey;
        event.Repeat = repeat;
        event.Modifiers = ModifierMask();
        event.ScreenPosition = FPointer;
        Queue(event);
    }
    // The flags change after the event is built, and also when no window has the focus, because
    // pointer events carry them too. Pressing Shift alone thus sends a KeyDown without the Shift
    // bit, and the next key has it.
    FShift = FShift || IsShift(virtualKey);
    FControl = FControl || IsControl(virtualKey);
    FAlt = FAlt || IsAlt(virtualKey);
}

void HeadlessBackend::ReleaseKey(std::uint16_t virtualKey)
{
    if (FFocused != kNoWindow) {
        NativeEvent event;
        event.Type = NativeEvent::Kind::KeyUp;
        event.Window = FFocused;
        event.VirtualKey = virtualKey;
        event.Modifiers = ModifierMask();
        event.ScreenPosition = FPointer;
        Queue(event);
    }
    // A KeyUp for Shift still carries the Shift bit, as the flag falls afterwards. One flag serves
    // the left, right and plain codes, so releasing one of them clears it.
    FShift = FShift && !IsShift(virtualKey);
    FControl = FControl && !IsControl(virtualKey);
    FAlt = FAlt && !IsAlt(virtualKey);
}

void HeadlessBackend::LeaveScreen()
{
    if (FUnderPointer != kNoWindow)
        Queue(PointerEvent(NativeEvent::Kind::PointerLeave, FUnderPointer));
    FUnderPointer = kNoWindow;
    // Reset last, so that the leave event above reports the pointer's last position on the screen.
    FPointer = { -1, -1 };
}

// Queues FocusOut for the old window before FocusIn for the new one, and nothing when the focus
// does not change. With kNoWindow it only takes the focus away. Callers check the window's kind
// beforehand.
void HeadlessBackend::SetFocused(NativeId window)
{
    if (FFocused == window)
        return;
    if (FFocused != kNoWindow) {
        NativeEvent out;
        out.Type = NativeEvent::Kind::FocusOut;
        out.Window = FFocused;
        Queue(out);
    }
    FFocused = window;
    if (window != kNoWindow) {
        NativeEvent in;
        in.Type = NativeEvent::Kind::FocusIn;
        in.Window = window;
        Queue(in);
    }
}

// Accepts kNoWindow, which clears the focus; an unknown id or an overlay is ignored.
void HeadlessBackend::Focus(NativeId window)
{
    const NativeWindow* record = FindWindow(window);
    if (window != kNoWindow && (!record || record->Info.Kind != WindowKind::Frame))
        return;
    if (record)
        Raise(window);
    SetFocused(window);
}

// Only asks: the window stays open until the program answers with CloseWindow.
void HeadlessBackend::RequestClose(NativeId window)
{
    if (!FindWindow(window))
        return;
    NativeEvent event;
    event.Type = NativeEvent::Kind::CloseRequest;
    event.Window = window;
    Queue(event);
}

// The events come in a fixed order: PointerLeave if the pointer was over the window, then
// Minimized, then FocusOut if it had the focus. A window already minimized is ignored, so nothing
// is queued twice.
void HeadlessBackend::Minimize(NativeId window)
{
    NativeWindow* record = FindWindow(window);
    if (!record || record->Info.Minimized)
        return;
    record->Info.Minimized = true;
    if (FUnderPointer == window) {
        Queue(PointerEvent(NativeEvent::Kind::PointerLeave, window));
        FUnderPointer = kNoWindow;
    }
    NativeEvent event;
    event.Type = NativeEvent::Kind::Minimized;
    event.Window = window;
    Queue(event);
    if (FFocused == window)
        SetFocused(kNoWindow);
}

void HeadlessBackend::Restore(NativeId window)
{
    NativeWindow* record = FindWindow(window);
    if (!record || !record->Info.Minimized)
        return;
    record->Info.Minimized = false;
    NativeEvent event;
    event.Type = NativeEvent::Kind::Restored;
    event.Window = window;
    Queue(event);
    // The area is in client coordinates, so it starts at 0, 0 and covers the whole frame. The
    // focus does not come back by itself.
    Expose(window, { 0, 0, record->Info.Bounds.Width, record->Info.Bounds.Height });
}

void HeadlessBackend::Expose(NativeId window, gfx::Rect area)
{
    if (!FindWindow(window))
        return;
    NativeEvent event;
    event.Type = NativeEvent::Kind::Expose;
    event.Window = window;
    event.Area = area;
    Queue(event);
}

void HeadlessBackend::MoveFromOutside(NativeId window, gfx::Rect clientArea)
{
    NativeWindow* record = FindWindow(window);
    if (!record)
        return;
    // Bounds and image change before the event is queued, so a program handling Moved already
    // reads the new values from Bounds.
    SetBounds(window, clientArea);
    NativeEvent event;
    event.Type = NativeEvent::Kind::Moved;
    event.Window = window;
    event.Area = clientArea;
    Queue(event);
}

void HeadlessBackend::DestroyFromOutside(NativeId window)
{
    if (!FindWindow(window))
        return;
    // Must precede the Queue call: Forget erases the queued events of this id and would take the
    // Destroyed event with it.
    Forget(window);
    NativeEvent event;
    event.Type = NativeEvent::Kind::Destroyed;
    event.Window = window;
    Queue(event);
}

void HeadlessBackend::RequestEnd()
{
    NativeEvent event;
    event.Type = NativeEvent::Kind::EndRequest;
    Queue(event);
}

void HeadlessBackend::ChangeSettings(const DesktopSettings& settings)
{
    // Stored first, so that Settings returns the new values by the time the event is handled.
    FSettings = settings;
    NativeEvent event;
    event.Type = NativeEvent::Kind::SettingsChanged;
    Queue(event);
}

// A zero or negative step leaves the clock alone, but the count of empty waits restarts either
// way.
void HeadlessBackend::Advance(Milliseconds elapsed)
{
    if (elapsed.count() > 0)
        FNow += elapsed;
    FEmptyWaits = 0;
}

// ---------------------------------------------------------------- queries

void HeadlessBackend::Raise(NativeId window)
{
    const NativeWindow* record = FindWindow(window);
    if (!record)
        return;
    // Removing the id first avoids a duplicate entry. With frames 1 and 2 below overlay 3, raising
    // 1 turns the order 1, 2, 3 into 2, 1, 3: the frame goes in just before the first overlay. An
    // overlay goes to the very end.
    std::erase(FStacking, window);
    // Overlays stay above every frame.
    auto position = FStacking.end();
    if (record->Info.Kind == WindowKind::Frame) {
        position = std::find_if(FStacking.begin(), FStacking.end(),
            [&](NativeId other) { return FWindows.at(other).Info.Kind == WindowKind::Overlay; });
    }
    FStacking.insert(position, window);
}

// Hands out copies, so a list taken earlier does not follow later changes.
std::vector<HeadlessBackend::WindowInfo> HeadlessBackend::Windows() const
{
    std::vector<WindowInfo> windows;
    for (const NativeId id : FStacking)
        windows.push_back(FWindows.at(id).Info);
    return windows;
}

std::optional<HeadlessBackend::WindowInfo> HeadlessBackend::Window(NativeId window) const
{
    const NativeWindow* record = FindWindow(window);
    if (!record)
        return std::nullopt;
    return record->Info;
}

// The pointer leads into the window's own icon list, so it must not be kept past a SetIcon call or
// the end of the window.
const gfx::Bitmap* HeadlessBackend::Icon(NativeId window, gfx::Size size) const
{
    const NativeWindow* record = FindWindow(window);
    if (!record)
        return nullptr;
    for (const gfx::Bitmap& icon : record->Icons) {
        if (icon.Dimensions() == size)
            return &icon;
    }
    return nullptr;
}

// Points at the live image, which later presents change; it ends with the window. Before the first
// Present a frame's image holds kUnpresentedColor.
const gfx::Bitmap* HeadlessBackend::Presented(NativeId window) const
{
    const NativeWindow* record = FindWindow(window);
    return record ? &record->Image : nullptr;
}

int HeadlessBackend::PresentCount(NativeId window) const
{
    const NativeWindow* record = FindWindow(window);
    return record ? record->Info.PresentCount : 0;
}

gfx::Bitmap HeadlessBackend::Screen() const
{
    gfx::Bitmap screen(FScreenSize.Width, FScreenSize.Height, kDesktopColor);
    const auto visible = [&](NativeId id, WindowKind kind) {
        const NativeWindow& window = FWindows.at(id);
        return window.Info.Kind == kind && window.Info.Visible && !window.Info.Minimized;
    };
    for (const NativeId id : FStacking) {
        if (!visible(id, WindowKind::Frame))
            continue;
        const NativeWindow& window = FWindows.at(id);
        gfx::Stretch(screen, window.Info.Bounds, window.Image, window.Image.Bounds(), screen.Bounds(),
            gfx::StretchFilter::Nearest);
    }
    // Overlays need a second pass over the finished frames, so that each blends with what lies
    // beneath it, lower overlays included.
    for (const NativeId id : FStacking) {
        if (!visible(id, WindowKind::Overlay))
            continue;
        const NativeWindow& window = FWindows.at(id);
        gfx::AlphaBlend(screen, window.Info.Bounds, window.Image, window.Image.Bounds(), window.Info.Alpha);
    }
    // A screen has no alpha channel.
    for (int y = 0; y < screen.Height(); ++y) {
        for (gfx::Color& pixel : screen.Row(y))
            pixel |= 0xFF000000;
    }
    return screen;
}

} // namespace backend
