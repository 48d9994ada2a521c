// SPDX-License-Identifier: MIT

// The desktop's side of windows: making, showing, changing and destroying
// them, which takes the table, the painter, input and the backend together,
// and the checks the painting calls of the layer above pass through.

#include "platform/window/Desktop.h"

#include "platform/window/AccessiblePublisher.h"
#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>

namespace wnd {

namespace {

// Coordinates and sizes are clamped to these, so that sums of them never
// overflow and no bitmap larger than gfx allows is ever asked for.
constexpr int kCoordinateLimit = 1 << 24;

// Styles a window may carry; anything else is refused at creation, since
// nothing here would honour it (scroll bars, non-client edges of children...).
constexpr std::uint32_t kTopLevelStyles = style::Popup | style::Visible | style::Disabled | style::ClipSiblings
    | style::ClipChildren | style::Caption | style::SystemMenu | style::ThickFrame | style::MinimizeBox
    | style::MaximizeBox;
// Creation and SetStyle both hold a window to these masks, so a bit added here is accepted in both
// places.
constexpr std::uint32_t kChildStyles = style::Child | style::Visible | style::Disabled | style::ClipSiblings
    | style::ClipChildren | style::Group | style::TabStop;
constexpr std::uint32_t kTopLevelExStyles = ex_style::DialogModalFrame | ex_style::NoParentNotify | ex_style::TopMost
    | ex_style::Transparent | ex_style::ToolWindow | ex_style::WindowEdge | ex_style::ControlParent
    | ex_style::AppWindow | ex_style::Layered | ex_style::NoActivate;
constexpr std::uint32_t kChildExStyles = ex_style::NoParentNotify | ex_style::ControlParent;
// A layered window is shown by the backend as an overlay: topmost,
// click-through, never activated, without a taskbar entry. Only a window that
// asks for all of that can be one.
constexpr std::uint32_t kOverlayExStyles
    = ex_style::Layered | ex_style::Transparent | ex_style::TopMost | ex_style::ToolWindow;

// Two clamped coordinates add up to at most 33554432 (twice 1 << 24), far below the limit of a
// 32-bit int.
int ClampCoordinate(int value)
{
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

// A negative size becomes 0, so an empty window is allowed and no later step sees a negative
// width.
int ClampSize(int value)
{
    return std::clamp(value, 0, gfx::Bitmap::kMaxDimension);
}

// The largest icon a desktop asks for: the size icon themes stop at.
constexpr int kMaxIconSide = 256;
// The largest a desktop draws a window's icon at 96 dots per inch.
constexpr int kLargestIconAt96 = 64;
constexpr int kBaseDensity = 96;

// What the backend is given of an icon: one image for each size, the first
// of that size (the one the icon is drawn with comes first), smallest first.
// The desktop picks the size it draws at, and scales only where none fits.
std::vector<IconImage> IconSizes(std::span<const IconImage> images)
{
    std::vector<IconImage> kept;
    for (const IconImage& image : images) {
        const gfx::Size size = image.Size();
        // Empty images and those above 256 on either side are left out, whatever the density.
        if (size.Width <= 0 || size.Height <= 0 || size.Width > kMaxIconSide || size.Height > kMaxIconSide)
            continue;
        const bool known
            = std::any_of(kept.begin(), kept.end(), [&](const IconImage& other) { return other.Size() == size; });
        // The first image of a size wins, so the order in which the caller lists images matters
        // until here.
        if (!known)
            kept.push_back(image);
    }
    // Sorts by width, then height: 16x16, 32x16, 32x32. No two kept images have the same size, so
    // the order is fully settled.
    std::stable_sort(kept.begin(), kept.end(), [](const IconImage& a, const IconImage& b) {
        return std::pair(a.Size().Width, a.Size().Height) < std::pair(b.Size().Width, b.Size().Height);
    });
    return kept;
}

// Of an icon's images (one a size), those a desktop at this density asks
// for, decoded now if they were not yet. This is the one place that decides
// which sizes a density shows; an image that cannot be decoded is left out.
std::vector<gfx::Bitmap> WantedIcons(const std::vector<IconImage>& icons, int dotsPerInch)
{
    std::vector<int> sides;
    // The sides of the whole set are collected first, since whether a large one is wanted depends
    // on which others exist.
    for (const IconImage& icon : icons)
        sides.push_back(icon.Side());
    std::vector<gfx::Bitmap> wanted;
    for (const IconImage& icon : icons) {
        if (!IconSideWanted(icon.Side(), sides, dotsPerInch))
            continue;
        // Pixels are asked for after the size has been chosen, so images of unwanted sizes are not
        // decoded here.
        if (const gfx::Bitmap* pixels = icon.Pixels())
            wanted.push_back(*pixels);
    }
    return wanted;
}

} // namespace

// Wants each side up to the largest one drawn, plus the next one above if that largest is not met
// exactly. At 96 dots per inch with sides 48, 72 and 128, 48 and 72 are wanted and 128 is not; add
// a 64 and 72 drops out too.
bool IconSideWanted(int side, std::span<const int> sides, int dotsPerInch)
{
    // Scales 64 to the density and rounds up: 120 gives 80, 100 gives 67 (from 66.7). A density
    // below 96 counts as 96.
    const int largest = (kLargestIconAt96 * std::max(dotsPerInch, kBaseDensity) + kBaseDensity - 1) / kBaseDensity;
    if (side <= largest)
        return true;
    // Above that, only the smallest side that covers it, and only when no
    // side meets it exactly.
    for (const int other : sides) {
        if (other >= largest && other < side)
            return false;
    }
    return true;
}

Desktop::Desktop(backend::Backend& backend, Caller caller)
    : FBackend(backend)
    , FCaller(caller)
    , FQueue(backend)
    , FInput(FTable, FQueue, backend,
          [this](Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
              // Input delivers its messages through the desktop's Send, which it gets as a
              // function and so need not know the desktop.
              return Send(window, id, wParam, lParam);
          })
    , FPainter(FTable, backend)
{
    ApplySettings(backend.Settings(), false);
}

// Runs in the destructor's body, while table, queue, input and painter still exist: the
// destruction messages make window procedures run, and these may call back into the desktop.
Desktop::~Desktop()
{
    DestroyAll();
}

std::uint32_t Desktop::Now() const
{
    return FQueue.Now();
}

// ---------------------------------------------------------------- creation

bool Desktop::CheckStyles(const CreateSpec& spec, const Window* parent)
{
    const bool child = (spec.Style & style::Child) != 0;
    if (child) {
        // A child must have a parent. For a top-level window the parent is optional and names the
        // owner.
        if (!parent)
            return Fail(error::TopLevelWithChildStyle, "a child window needs a parent window");
        if (spec.Style & ~kChildStyles)
            return Fail(error::NotSupported, "unsupported style bits for a child window");
        if (spec.ExStyle & ~kChildExStyles)
            return Fail(error::NotSupported, "unsupported extended style bits for a child window");
        return true;
    }
    if (spec.Style & ~kTopLevelStyles)
        return Fail(error::NotSupported, "unsupported style bits for a top-level window");
    if (spec.ExStyle & ~kTopLevelExStyles)
        return Fail(error::NotSupported, "unsupported extended style bits for a top-level window");
    const bool layered = (spec.ExStyle & ex_style::Layered) != 0;
    // The comparison asks for all four bits at once; a layered window lacking one of them is
    // refused.
    if (layered && (spec.ExStyle & kOverlayExStyles) != kOverlayExStyles)
        return Fail(error::NotSupported,
            "a layered window must also be transparent, topmost and a tool window (it is shown as an overlay)");
    if (!layered && (spec.ExStyle & ex_style::Transparent))
        return Fail(error::NotSupported, "WS_EX_TRANSPARENT is supported on layered windows only");
    return true;
}

// The window procedure sees NonClientCreate, Create, Size and Move in this order, then the
// messages of showing. Each of them may destroy the window, which is why the handle is looked up
// again after each and no record pointer is kept across a Send.
Handle Desktop::CreateWindow(const CreateSpec& spec)
{
    const WindowClass* windowClass = FindClass(spec.ClassName);
    if (!windowClass) {
        Fail(error::CannotFindClass, "window class \"" + spec.ClassName + "\" does not exist");
        return Handle::None;
    }
    const Window* parent = nullptr;
    if (spec.Parent != Handle::None) {
        parent = Require(spec.Parent);
        if (!parent)
            return Handle::None;
        if (parent->Destroying) {
            Fail(error::InvalidWindowHandle, "the parent window is being destroyed");
            return Handle::None;
        }
    }
    if (!CheckStyles(spec, parent))
        return Handle::None;

    const bool child = (spec.Style & style::Child) != 0;
    auto record = std::make_unique<Window>();
    record->Class = windowClass;
    record->Style = spec.Style & ~style::Visible; // shown after WM_CREATE
    record->ExStyle = spec.ExStyle;
    record->Text = spec.Title;
    record->WindowProcedure = windowClass->WindowProcedure;
    record->Id = spec.Id;
    record->Instance = spec.Instance;
    record->Bounds = { ClampCoordinate(spec.Bounds.X), ClampCoordinate(spec.Bounds.Y), ClampSize(spec.Bounds.Width),
        ClampSize(spec.Bounds.Height) };
    if (child) {
        record->Parent = spec.Parent;
    } else {
        // Owners are top-level windows: if the spec names a button as parent, the form the button
        // sits in becomes the owner.
        record->Owner = parent ? Root(spec.Parent) : Handle::None;
        record->Top = std::make_unique<TopLevelState>();
        if (spec.DefaultPosition) {
            const gfx::Size screen = FBackend.ScreenSize();
            // Centres on the screen: 400 wide on a screen of 1920 gives X = 760. This is a first
            // guess, which OpenNative replaces if the backend places the frame elsewhere.
            record->Bounds.X = (screen.Width - record->Bounds.Width) / 2;
            record->Bounds.Y = (screen.Height - record->Bounds.Height) / 2;
            record->Top->CenterOnOpen = true;
        }
        record->Top->Icons = IconSizes(spec.Icons);
    }

    // Taken now, because the next line moves the record into the table and leaves the local
    // pointer empty.
    const gfx::Size size { record->Bounds.Width, record->Bounds.Height };
    const Handle handle = FTable.Add(std::move(record));
    // A layered window gets no frame to paint into; its content arrives whole through
    // UpdateLayered.
    if (!child && !(spec.ExStyle & ex_style::Layered))
        FPainter.AddFrame(handle, size);

    // An answer of 0 refuses the window. As Create was not sent yet, it ends with NonClientDestroy
    // alone and no Destroy.
    if (Send(handle, msg::NonClientCreate, 0, spec.CreationData) == 0) {
        if (Find(handle)) {
            Send(handle, msg::NonClientDestroy, 0, 0);
            Forget(handle);
        }
        Fail(error::None, "the window procedure refused WM_NCCREATE");
        return Handle::None;
    }
    if (Window* created = Find(handle))
        created->Created = true;
    // An answer of -1 refuses the window, which then goes through the full destruction. The error
    // is set after that, since handlers running meanwhile may make calls that fail for reasons of
    // their own.
    if (Find(handle) && Send(handle, msg::Create, 0, spec.CreationData) == -1) {
        DestroyWindow(handle);
        Fail(error::None, "the window procedure refused WM_CREATE");
        return Handle::None;
    }
    if (const Window* created = Find(handle)) {
        // Copied, because the record may be gone once the Size handler has run.
        const gfx::Rect bounds = created->Bounds;
        Send(handle, msg::Size, size_kind::Restored, msg::PackPoint(bounds.Width, bounds.Height));
        if (Find(handle))
            Send(handle, msg::Move, 0, msg::PackPoint(bounds.X, bounds.Y));
    }
    if (!Find(handle)) {
        Fail(error::None, "the window was destroyed while it was being created");
        return Handle::None;
    }
    // The Visible bit was held back above, so that ShowWindow finds a hidden window here and
    // really shows it.
    if (spec.Style & style::Visible)
        ShowWindow(handle, ShowCommand::Show);
    return Find(handle) ? handle : Handle::None;
}

// ---------------------------------------------------------------- destruction

void Desktop::DestroyAll()
{
    // Windows go with their messages, as if the program had closed them, so
    // that whoever bound an object to a window hears of its end.
    while (!FTable.TopLevels().empty()) {
        // The list is read afresh each round, since destroying one window can take others it owns
        // along.
        const Handle top = FTable.TopLevels().back();
        // DestroyWindow also returns true for a window already marked Destroying and leaves it in
        // the table. Forgetting it here makes sure that the loop gets on.
        if (!DestroyWindow(top) || Find(top))
            Forget(top);
    }
}

// Owned windows go first, then the tree is marked, taken off the screen and told. Destroy is sent
// to the whole tree before the first NonClientDestroy, and each record leaves the table right
// after its own NonClientDestroy.
bool Desktop::DestroyWindow(Handle window)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (record->Destroying)
        return true; // already on its way out; the outer call finishes the job

    // Owned top-level windows go entirely before their owner.
    if (record->IsTopLevel()) {
        // Collected before anything is destroyed, because destroying changes the list being
        // walked.
        std::vector<Handle> owned;
        for (const Handle top : FTable.TopLevels()) {
            if (const Window* candidate = Find(top); candidate && candidate->Owner == window)
                owned.push_back(top);
        }
        for (const Handle top : owned) {
            if (Find(top))
                DestroyWindow(top);
        }
        // The handlers of the owned windows may have destroyed this one too; the old pointer must
        // not be used before this check.
        record = Find(window);
        if (!record || record->Destroying)
            return true;
    }

    const std::vector<Handle> tree = FTable.Tree(window);
    // The whole tree is marked before the first message. A handler that calls DestroyWindow on a
    // member then returns at once, and CreateWindow refuses a member as parent.
    for (const Handle member : tree)
        Find(member)->Destroying = true;

    // Has to happen while the record still has its bounds and its parent, which tell what area was
    // uncovered.
    if (!record->IsTopLevel() && FTable.AncestorsVisible(*record) && (record->Style & style::Visible))
        FPainter.InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
    // The native window is merely hidden here, so it is off the screen while the handlers run;
    // Forget closes it.
    if (record->IsTopLevel() && record->Top->NativeShown && !record->Top->ClosedOutside) {
        FBackend.Hide(record->Top->Native);
        record->Top->NativeShown = false;
    }

    FInput.TreeDestroying(tree);

    for (const Handle member : tree) {
        if (Find(member))
            Send(member, msg::Destroy, 0, 0);
    }
    // The queue is told after the Destroy handlers have run and once more in Forget, since a
    // handler of NonClientDestroy can still post to its window.
    for (const Handle member : tree)
        FQueue.WindowDestroyed(member);
    // Walked backwards, so that windows listed later in the tree leave the table before those they
    // belong to.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (Find(*it)) {
            Send(*it, msg::NonClientDestroy, 0, 0);
            Forget(*it);
        }
    }
    return true;
}

// Takes the window out of queue, input, painter, publisher and table without sending it a message;
// the callers have sent what is due. A handle no longer in the table is ignored.
void Desktop::Forget(Handle window)
{
    Window* record = Find(window);
    if (!record)
        return;
    // Children made by a destruction handler after the tree was collected
    // must not be left behind without a parent.
    while (!record->Children.empty()) {
        const Handle late = record->Children.back();
        // DestroyWindow would return without doing anything for a child already marked, so that
        // one is forgotten directly. A child not marked yet gets its full destruction with
        // messages.
        if (const Window* lateRecord = Find(late); lateRecord && lateRecord->Destroying)
            Forget(late);
        else if (lateRecord)
            DestroyWindow(late);
        record = Find(window);
        if (!record)
            return;
        // Drops the handle even if its window had already gone, so that each round shortens the
        // list and the loop ends.
        std::erase(record->Children, late);
    }
    // A window closed from outside has no native counterpart left to close.
    if (record->IsTopLevel() && record->Top->Native != backend::kNoWindow && !record->Top->ClosedOutside)
        FBackend.CloseWindow(record->Top->Native);
    FQueue.WindowDestroyed(window);
    FInput.WindowDestroyed(window);
    FPainter.WindowDestroyed(window);
    if (FAccessible)
        FAccessible->WindowDestroyed(window);
    FTable.Remove(window);
    // Called after the removal: the handle finds no window any more and serves only to identify
    // what went.
    if (OnWindowGone)
        OnWindowGone(window);
}

// ---------------------------------------------------------------- showing

std::optional<bool> Desktop::ShowWindow(Handle window, ShowCommand command)
{
    // The result tells whether the window was visible before the call, not whether the call
    // worked; an unknown handle gives nullopt.
    Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const bool wasVisible = (record->Style & style::Visible) != 0;
    switch (command) {
    case ShowCommand::Hide:
        if (!wasVisible)
            return false;
        // The bit changes before the message goes out, so a handler that asks already sees the
        // window as hidden.
        record->Style &= ~style::Visible;
        Send(window, msg::ShowWindow, 0, 0);
        if (record = Find(window); !record)
            return wasVisible;
        if (record->IsTopLevel()) {
            HideTopLevel(window);
        } else if (FTable.AncestorsVisible(*record)) {
            FPainter.InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
        }
        return wasVisible;
    case ShowCommand::Minimize:
        if (!record->IsTopLevel())
            return Fail(error::NotSupported, "only top-level windows can be minimised");
        // A hidden window is first shown without activation. That sends messages, hence the new
        // lookup below before the record is touched.
        if (!wasVisible)
            ShowWindow(window, ShowCommand::ShowNoActivate);
        if (record = Find(window); !record || record->Top->Minimized)
            return wasVisible;
        // FIXME: the backend cannot iconify a frame yet; the window only
        // takes the minimised state here, as if the user had minimised it.
        record->Top->Minimized = true;
        FInput.Deactivate(window, activation::Inactive);
        if (Find(window))
            Send(window, msg::Size, size_kind::Minimized, 0);
        return wasVisible;
    case ShowCommand::Show:
    case ShowCommand::ShowNoActivate:
    case ShowCommand::Restore: {
        const bool activate = command != ShowCommand::ShowNoActivate;
        // Restore alone ends the minimised state; Show and ShowNoActivate leave it as it is.
        if (record->IsTopLevel() && record->Top->Minimized && command == ShowCommand::Restore) {
            record->Top->Minimized = false;
            Send(window, msg::Size, size_kind::Restored, msg::PackPoint(record->Bounds.Width, record->Bounds.Height));
            if (record = Find(window); !record)
                return wasVisible;
        }
        if (!wasVisible) {
            record->Style |= style::Visible;
            Send(window, msg::ShowWindow, 1, 0);
            if (record = Find(window); !record)
                return wasVisible;
            if (record->IsTopLevel())
                ShowTopLevel(window, activate);
            else
                Invalidate(window, std::nullopt, true);
        } else if (record->IsTopLevel() && activate && Active() != window && Input::CanActivate(*record)) {
            // For a window already visible, Show and Restore come down to activating it, and
            // ShowNoActivate does nothing.
            Activate(window);
        }
        return wasVisible;
    }
    }
    return wasVisible;
}

// Makes the native window the first time it is needed and returns at once when there is one. The
// record must be a top-level window's. For a frame it may send Move, after which the caller has to
// look the record up again.
void Desktop::OpenNative(Window& record)
{
    TopLevelState& top = *record.Top;
    if (top.Native != backend::kNoWindow)
        return;
    backend::WindowSpec spec;
    const bool layered = (record.ExStyle & ex_style::Layered) != 0;
    spec.Kind = layered ? backend::WindowKind::Overlay : backend::WindowKind::Frame;
    spec.Title = record.Text;
    spec.ClassName = record.Class->Name;
    spec.Bounds = record.Bounds;
    spec.Resizable = (record.Style & style::ThickFrame) != 0;
    spec.Minimizable = (record.Style & style::MinimizeBox) != 0;
    spec.Maximizable = (record.Style & style::MaximizeBox) != 0;
    spec.CenterFrame = top.CenterOnOpen;
    const std::vector<gfx::Bitmap> icons = WantedIcons(top.Icons, FSettings.DotsPerInch);
    spec.Icons = icons;
    // An owner that was itself not opened yet passes on kNoWindow, which leaves the new window
    // without a native owner.
    if (const Window* owner = Find(record.Owner); owner && owner->Top)
        spec.Owner = owner->Top->Native;
    // A dialog's frame (a message box's, a dialog form's) makes a dialog.
    spec.Dialog = !layered && (record.ExStyle & ex_style::DialogModalFrame) != 0;
    top.Native = FBackend.OpenWindow(spec);
    if (layered || top.Native == backend::kNoWindow)
        return;
    // The backend may place a centred frame differently (it knows the decorations).
    const gfx::Rect placed = FBackend.Bounds(top.Native);
    // The place the backend chose is taken over, but not its size. The window hears of it through
    // Move, just as if it had been moved by a call.
    if (!placed.IsEmpty() && placed.Origin() != record.Bounds.Origin()) {
        record.Bounds.X = placed.X;
        record.Bounds.Y = placed.Y;
        Send(record.Self, msg::Move, 0, msg::PackPoint(placed.X, placed.Y));
    }
}

void Desktop::ShowNative(Window& window, bool activate)
{
    FBackend.Show(window.Top->Native, activate);
    window.Top->NativeShown = true;
}

void Desktop::ShowTopLevel(Handle window, bool activate)
{
    Window* record = Find(window);
    OpenNative(*record);
    // Opening may have sent Move, and its handler may have destroyed the window.
    if (record = Find(window); !record)
        return;
    activate = activate && Input::CanActivate(*record);
    if (record->ExStyle & ex_style::Layered) {
        // An overlay without content stays off the screen; UpdateLayered shows it when the first
        // content arrives.
        if (FPainter.HasLayer(window) && !record->Top->NativeShown) {
            FPainter.PresentLayer(*record);
            ShowNative(*record, false);
        }
        return;
    }
    ShowNative(*record, activate);
    Invalidate(window, std::nullopt, true);
    FTable.Raise(window);
    // Activation comes last, because it can run window procedures and the record may be gone
    // afterwards.
    if (activate)
        Activate(window);
}

void Desktop::HideTopLevel(Handle window)
{
    Window* record = Find(window);
    TopLevelState& top = *record->Top;
    // Hidden, not closed: the native window is kept and used again at the next showing.
    if (top.NativeShown && !top.ClosedOutside)
        FBackend.Hide(top.Native);
    top.NativeShown = false;
    FInput.TopLevelHidden(window);
}

// ---------------------------------------------------------------- changes

std::optional<bool> Desktop::EnableWindow(Handle window, bool enable)
{
    Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const bool wasDisabled = (record->Style & style::Disabled) != 0;
    // The two flags have opposite senses, so unequal means nothing to do: enabling a window that
    // is not disabled compares false with true and returns early, without an Enable message.
    if (wasDisabled != enable)
        return wasDisabled;
    if (enable) {
        record->Style &= ~style::Disabled;
    } else {
        record->Style |= style::Disabled;
        // Input is told after the bit is set, so that it already finds the window disabled. It may
        // send messages, hence the lookup before Enable.
        FInput.WindowDisabled(window);
    }
    if (Find(window))
        Send(window, msg::Enable, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool Desktop::SetStyle(Handle window, std::uint32_t newStyle)
{
    Window* record = Require(window);
    if (!record)
        return false;
    // The exclusive or leaves the bits that differ; a change of kind would need another parent and
    // another state than the record has.
    if ((newStyle ^ record->Style) & (style::Child | style::Popup))
        return Fail(error::NotSupported, "a window cannot change between child, pop-up and overlapped");
    const std::uint32_t allowed = record->IsTopLevel() ? kTopLevelStyles : kChildStyles;
    if (newStyle & ~allowed)
        return Fail(error::NotSupported, "unsupported style bits");
    // Only the bits are stored. The frame's border and box styles are read by OpenNative when the
    // native window is made.
    record->Style = newStyle;
    return true;
}

bool Desktop::SetExStyle(Handle window, std::uint32_t newExStyle)
{
    Window* record = Require(window);
    if (!record)
        return false;
    // Whether a window is an overlay or a frame is settled when it is created, both in the painter
    // and in the native window, and cannot be switched later.
    if ((newExStyle ^ record->ExStyle) & (ex_style::Layered | ex_style::Transparent))
        return Fail(error::NotSupported, "a window cannot become or stop being layered");
    const std::uint32_t allowed = record->IsTopLevel() ? kTopLevelExStyles : kChildExStyles;
    if (newExStyle & ~allowed)
        return Fail(error::NotSupported, "unsupported extended style bits");
    record->ExStyle = newExStyle;
    return true;
}

bool Desktop::SetBounds(Handle window, std::optional<gfx::Point> position, std::optional<gfx::Size> size)
{
    Window* record = Require(window);
    if (!record)
        return false;
    const gfx::Rect old = record->Bounds;
    gfx::Rect bounds = old;
    if (position) {
        bounds.X = ClampCoordinate(position->X);
        bounds.Y = ClampCoordinate(position->Y);
    }
    if (size) {
        bounds.Width = ClampSize(size->Width);
        bounds.Height = ClampSize(size->Height);
    }
    // Compared after clamping: a width of -5 for a window already 0 wide counts as no change and
    // sends nothing.
    if (bounds == old)
        return true;
    const bool moved = bounds.Origin() != old.Origin();
    const bool resized = bounds.Width != old.Width || bounds.Height != old.Height;

    if (!record->IsTopLevel()) {
        const bool shown = (record->Style & style::Visible) && FTable.AncestorsVisible(*record);
        // The old area is invalidated while the record still has the old bounds, the new one after
        // the assignment. In the other order the parent would not repaint the spot the child has
        // left.
        if (shown)
            FPainter.InvalidateInParent(*record, { 0, 0, old.Width, old.Height });
        record->Bounds = bounds;
        if (shown)
            Invalidate(window, std::nullopt, true);
    } else {
        TopLevelState& top = *record->Top;
        record->Bounds = bounds;
        if (record->ExStyle & ex_style::Layered) {
            FPainter.LayerMoved(*record);
        } else {
            if (resized)
                FPainter.FrameResized(*record);
            // A window not opened yet just keeps the bounds in its record, from which OpenNative
            // takes them.
            if (top.Native != backend::kNoWindow && !top.ClosedOutside)
                FBackend.SetBounds(top.Native, bounds);
        }
    }
    // Move goes out before Size. Both carry the values of this call, and Size is skipped if the
    // Move handler destroyed the window.
    if (moved && Find(window))
        Send(window, msg::Move, 0, msg::PackPoint(bounds.X, bounds.Y));
    if (resized && Find(window))
        Send(window, msg::Size, size_kind::Restored, msg::PackPoint(bounds.Width, bounds.Height));
    return true;
}

bool Desktop::SetText(Handle window, std::string_view text)
{
    Window* record = Require(window);
    if (!record)
        return false;
    // No accessibility note is needed for this: Publish compares the text with the one it last
    // saw.
    record->Text = std::string(text);
    if (record->IsTopLevel() && record->Top->Native != backend::kNoWindow && !record->Top->ClosedOutside)
        FBackend.SetTitle(record->Top->Native, record->Text);
    return true;
}

bool Desktop::SetIcon(Handle window, std::span<const IconImage> images)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (!record->IsTopLevel())
        return Fail(error::InvalidParameter, "only top-level windows have icons");
    // The whole set is kept, not just the sizes wanted now, so that the choice can be made again
    // at another density.
    record->Top->Icons = IconSizes(images);
    ShowIcon(*record);
    return true;
}

void Desktop::ShowIcon(const Window& window)
{
    const TopLevelState& top = *window.Top;
    // A window not opened yet gets its icon when it opens; a layered window
    // has none to show.
    if (top.Native == backend::kNoWindow || top.ClosedOutside || (window.ExStyle & ex_style::Layered) != 0)
        return;
    FBackend.SetIcon(top.Native, WantedIcons(top.Icons, FSettings.DotsPerInch));
}

bool Desktop::SetParent(Handle child, Handle parent)
{
    Window* record = Require(child);
    if (!record)
        return false;
    if (record->IsTopLevel())
        return Fail(error::NotSupported, "a top-level window cannot become a child");
    if (!Require(parent))
        return false;
    // A loop of parents would make walks up the tree endless, so the new parent must not lie below
    // the child.
    if (parent == child || IsChild(child, parent))
        return Fail(error::InvalidParameter, "a window cannot become a child of itself or of its own child");
    if (record->Parent == parent)
        return true;
    const bool shown = (record->Style & style::Visible) && FTable.AncestorsVisible(*record);
    // The old place is invalidated under the old parent, before the table changes. Whether the
    // child shows is worked out again afterwards, as the new ancestors may be hidden.
    if (shown)
        FPainter.InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
    // The bounds are not converted: a child at 10, 20 is at 10, 20 in the new parent as well.
    FTable.Reparent(*record, parent);
    if ((record->Style & style::Visible) && FTable.AncestorsVisible(*record))
        Invalidate(child, std::nullopt, true);
    return true;
}

bool Desktop::BringToTop(Handle window)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (record->IsTopLevel()) {
        FTable.Raise(window);
        return true;
    }
    const Window* parent = Find(record->Parent);
    // The last child in the list is the topmost one; if that is this window already, nothing has
    // to be repainted.
    if (!parent || parent->Children.back() == window)
        return true;
    FTable.Raise(window);
    if ((record->Style & style::Visible) && FTable.AncestorsVisible(*record))
        Invalidate(window, std::nullopt, true);
    return true;
}

// ---------------------------------------------------------------- painting

bool Desktop::Invalidate(Handle window, std::optional<gfx::Rect> area, bool erase)
{
    const Window* record = Require(window);
    if (!record)
        return false;
    FPainter.Invalidate(*record, area, erase);
    return true;
}

bool Desktop::Validate(Handle window, std::optional<gfx::Rect> area)
{
    const Window* record = Require(window);
    if (!record)
        return false;
    FPainter.Validate(*record, area);
    return true;
}

bool Desktop::UpdateNow(Handle window)
{
    if (!Require(window))
        return false;
    // Paint is sent directly and has been handled when this returns. Without a pending area, or
    // with the window hidden, nothing is sent.
    if (!FPainter.UpdateRect(window).IsEmpty() && IsVisible(window))
        Send(window, msg::Paint, 0, 0);
    return true;
}

std::optional<gfx::Rect> Desktop::UpdateRect(Handle window) const
{
    if (!Require(window))
        return std::nullopt;
    // Only looks at the pending area and leaves it pending, unlike TakeUpdate, which hands it over
    // to the caller.
    return FPainter.UpdateRect(window);
}

std::optional<UpdateArea> Desktop::TakeUpdate(Handle window)
{
    if (!Require(window))
        return std::nullopt;
    return FPainter.TakeUpdate(window);
}

std::optional<Surface> Desktop::SurfaceOf(Handle window) const
{
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    return FPainter.SurfaceOf(*record);
}

bool Desktop::UpdateLayered(
    Handle window, std::optional<gfx::Point> position, const gfx::Bitmap& content, std::uint8_t alpha)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (!record->IsTopLevel() || !(record->ExStyle & ex_style::Layered))
        return Fail(error::InvalidParameter, "not a layered top-level window");
    if (position) {
        record->Bounds.X = ClampCoordinate(position->X);
        record->Bounds.Y = ClampCoordinate(position->Y);
    }
    // The content decides the size of a layered window, whatever SetBounds gave it before. Neither
    // Move nor Size is sent for this.
    record->Bounds.Width = content.Width();
    record->Bounds.Height = content.Height();
    FPainter.SetLayer(window, content, alpha);
    if (!(record->Style & style::Visible))
        return true; // shown with this content when the window is shown
    // The record stays usable after this call, because OpenNative sends no Move for a layered
    // window.
    OpenNative(*record);
    if (record->Top->Native == backend::kNoWindow)
        return Fail(error::NotReady, "the backend could not open the window");
    FPainter.PresentLayer(*record);
    // Reached with the first content of a window that was made visible while it had none; it is
    // shown without activation.
    if (!record->Top->NativeShown)
        ShowNative(*record, false);
    return true;
}

} // namespace wnd
