#include "platform/window/Desktop.h"

#include "platform/backend/Keys.h"
#include "platform/window/AccessiblePublisher.h"
#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <cctype>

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

constexpr gfx::Color kUnpaintedPixel = 0xFFFFFFFF;

int ClampCoordinate(int value)
{
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

int ClampSize(int value)
{
    return std::clamp(value, 0, gfx::Bitmap::kMaxDimension);
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::intptr_t PackPoint(int x, int y)
{
    return std::intptr_t(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16));
}

} // namespace

bool MessageFilter::Matches(Handle window, std::uint32_t id) const
{
    if (Of == Scope::OneWindow && window != Window)
        return false;
    if (Of == Scope::NoWindow && window != Handle::None)
        return false;
    if (First == 0 && Last == 0)
        return true;
    return id >= First && id <= Last;
}

Desktop::Desktop(backend::Backend& backend, Caller caller)
    : FBackend(backend)
    , FCaller(caller)
{
}

Desktop::~Desktop()
{
    DestroyAll();
}

void Desktop::DestroyAll()
{
    // Windows go with their messages, as if the program had closed them, so
    // that whoever bound an object to a window hears of its end.
    while (!FTopLevels.empty()) {
        const Handle top = FTopLevels.back();
        if (!DestroyWindow(top) || Find(top))
            Forget(top);
    }
}

std::uint32_t Desktop::Now() const
{
    return std::uint32_t(FBackend.Now().count());
}

// ---------------------------------------------------------------- classes

std::uint16_t Desktop::RegisterClass(const WindowClass& windowClass)
{
    if (windowClass.Name.empty()) {
        Fail(error::InvalidParameter, "a window class needs a name");
        return 0;
    }
    if (!windowClass.WindowProcedure) {
        Fail(error::InvalidParameter, "window class \"" + windowClass.Name + "\" has no window procedure");
        return 0;
    }
    if (FindClass(windowClass.Name)) {
        Fail(error::ClassAlreadyExists, "window class \"" + windowClass.Name + "\" already exists");
        return 0;
    }
    if (FNextAtom == 0xFFFF) {
        Fail(error::InvalidParameter, "no more window class atoms");
        return 0;
    }
    auto entry = std::make_unique<WindowClass>(windowClass);
    entry->Atom = FNextAtom++;
    const std::uint16_t atom = entry->Atom;
    FClasses.push_back(std::move(entry));
    return atom;
}

bool Desktop::UnregisterClass(std::string_view name)
{
    const auto it = std::find_if(
        FClasses.begin(), FClasses.end(), [&](const auto& entry) { return SameName(entry->Name, name); });
    if (it == FClasses.end())
        return Fail(error::ClassDoesNotExist, "window class \"" + std::string(name) + "\" does not exist");
    bool used = false;
    FWindows.ForEach([&](const Window& window) { used = used || window.Class == it->get(); });
    if (used)
        return Fail(error::ClassHasWindows, "window class \"" + std::string(name) + "\" still has windows");
    FClasses.erase(it);
    return true;
}

const WindowClass* Desktop::FindClass(std::string_view name) const
{
    for (const auto& entry : FClasses) {
        if (SameName(entry->Name, name))
            return entry.get();
    }
    return nullptr;
}

const WindowClass* Desktop::FindClassByAtom(std::uint16_t atom) const
{
    for (const auto& entry : FClasses) {
        if (entry->Atom == atom)
            return entry.get();
    }
    return nullptr;
}

WindowClass* Desktop::MutableClassOf(Handle window)
{
    const Window* record = Require(window);
    if (!record)
        return nullptr;
    for (const auto& entry : FClasses) {
        if (entry.get() == record->Class)
            return entry.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- the table

const Window* Desktop::Find(Handle window) const
{
    return FWindows.Find(std::uintptr_t(window));
}

Window* Desktop::Find(Handle window)
{
    return const_cast<Window*>(static_cast<const Desktop*>(this)->Find(window));
}

const Window* Desktop::Require(Handle window) const
{
    const Window* record = Find(window);
    if (!record)
        Fail(error::InvalidWindowHandle, window == Handle::None ? "null window handle" : "invalid window handle");
    return record;
}

Window* Desktop::Require(Handle window)
{
    return const_cast<Window*>(static_cast<const Desktop*>(this)->Require(window));
}

Handle Desktop::AllocateSlot(std::unique_ptr<Window> window)
{
    Window& record = *window;
    record.Self = Handle(FWindows.Add(std::move(window)));
    return record.Self;
}

std::vector<Handle> Desktop::Windows() const
{
    std::vector<Handle> all;
    for (const Handle top : FTopLevels)
        CollectPreOrder(top, all);
    return all;
}

void Desktop::CollectPreOrder(Handle window, std::vector<Handle>& out) const
{
    const Window* record = Find(window);
    if (!record)
        return;
    out.push_back(window);
    for (const Handle child : record->Children)
        CollectPreOrder(child, out);
}

// ---------------------------------------------------------------- creation

bool Desktop::CheckStyles(const CreateSpec& spec, const Window* parent)
{
    const bool child = (spec.Style & style::Child) != 0;
    if (child) {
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
    if (layered && (spec.ExStyle & kOverlayExStyles) != kOverlayExStyles)
        return Fail(error::NotSupported,
            "a layered window must also be transparent, topmost and a tool window (it is shown as an overlay)");
    if (!layered && (spec.ExStyle & ex_style::Transparent))
        return Fail(error::NotSupported, "WS_EX_TRANSPARENT is supported on layered windows only");
    return true;
}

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
        record->Owner = parent ? Root(spec.Parent) : Handle::None;
        record->Top = std::make_unique<TopLevelState>();
        if (spec.DefaultPosition) {
            const gfx::Size screen = FBackend.ScreenSize();
            record->Bounds.X = (screen.Width - record->Bounds.Width) / 2;
            record->Bounds.Y = (screen.Height - record->Bounds.Height) / 2;
            record->Top->CenterOnOpen = true;
        }
        if (!(spec.ExStyle & ex_style::Layered))
            record->Top->BackBuffer.Reset(record->Bounds.Width, record->Bounds.Height, kUnpaintedPixel);
        if (spec.Icon) {
            record->Top->Icon = *spec.Icon;
            record->Top->HasIcon = true;
        }
    }

    const Handle handle = AllocateSlot(std::move(record));
    if (child) {
        Find(spec.Parent)->Children.push_back(handle);
    } else {
        FTopLevels.push_back(handle);
        RaiseTopLevel(handle);
    }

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
    if (Find(handle) && Send(handle, msg::Create, 0, spec.CreationData) == -1) {
        DestroyWindow(handle);
        Fail(error::None, "the window procedure refused WM_CREATE");
        return Handle::None;
    }
    if (const Window* created = Find(handle)) {
        const gfx::Rect bounds = created->Bounds;
        Send(handle, msg::Size, size_kind::Restored, PackPoint(bounds.Width, bounds.Height));
        if (Find(handle))
            Send(handle, msg::Move, 0, PackPoint(bounds.X, bounds.Y));
    }
    if (!Find(handle)) {
        Fail(error::None, "the window was destroyed while it was being created");
        return Handle::None;
    }
    if (spec.Style & style::Visible)
        ShowWindow(handle, ShowCommand::Show);
    return Find(handle) ? handle : Handle::None;
}

// ---------------------------------------------------------------- destruction

bool Desktop::DestroyWindow(Handle window)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (record->Destroying)
        return true; // already on its way out; the outer call finishes the job

    // Owned top-level windows go entirely before their owner.
    if (record->IsTopLevel()) {
        std::vector<Handle> owned;
        for (const Handle top : FTopLevels) {
            if (const Window* candidate = Find(top); candidate && candidate->Owner == window)
                owned.push_back(top);
        }
        for (const Handle top : owned) {
            if (Find(top))
                DestroyWindow(top);
        }
        record = Find(window);
        if (!record || record->Destroying)
            return true;
    }

    std::vector<Handle> tree;
    CollectPreOrder(window, tree);
    for (const Handle member : tree)
        Find(member)->Destroying = true;
    const auto inTree
        = [&](Handle h) { return h != Handle::None && std::find(tree.begin(), tree.end(), h) != tree.end(); };

    if (!record->IsTopLevel() && AncestorsVisible(*record) && (record->Style & style::Visible))
        InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
    if (record->IsTopLevel() && record->Top->NativeShown && !record->Top->ClosedOutside) {
        FBackend.Hide(record->Top->Native);
        record->Top->NativeShown = false;
    }

    if (inTree(FCapture))
        FCapture = Handle::None;
    if (inTree(FGrab))
        FGrab = Handle::None;
    if (inTree(FHover))
        FHover = Handle::None;
    if (inTree(FTracked))
        FTracked = Handle::None;
    if (inTree(FFocus))
        DropFocus(Handle::None);
    if (FActive == window) {
        FActive = Handle::None;
        Send(window, msg::Activate, activation::Inactive, 0);
        ActivateNext(window);
    }

    for (const Handle member : tree) {
        if (Find(member))
            Send(member, msg::Destroy, 0, 0);
    }
    std::erase_if(FTimers, [&](const Timer& timer) { return inTree(timer.Window); });
    for (const Handle member : tree)
        RemoveMessagesOf(member);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (Find(*it)) {
            Send(*it, msg::NonClientDestroy, 0, 0);
            Forget(*it);
        }
    }
    return true;
}

void Desktop::Forget(Handle window)
{
    Window* record = Find(window);
    if (!record)
        return;
    // Children made by a destruction handler after the tree was collected
    // must not be left behind without a parent.
    while (!record->Children.empty()) {
        const Handle late = record->Children.back();
        if (const Window* lateRecord = Find(late); lateRecord && lateRecord->Destroying)
            Forget(late);
        else if (lateRecord)
            DestroyWindow(late);
        record = Find(window);
        if (!record)
            return;
        std::erase(record->Children, late);
    }
    if (record->Parent != Handle::None) {
        if (Window* parent = Find(record->Parent))
            std::erase(parent->Children, window);
    }
    std::erase(FTopLevels, window);
    if (record->IsTopLevel() && record->Top->Native != backend::kNoWindow && !record->Top->ClosedOutside)
        FBackend.CloseWindow(record->Top->Native);
    std::erase_if(FTimers, [&](const Timer& timer) { return timer.Window == window; });
    RemoveMessagesOf(window);
    for (Handle* state : { &FFocus, &FActive, &FCapture, &FGrab, &FHover, &FTracked }) {
        if (*state == window)
            *state = Handle::None;
    }
    FWindows.Remove(std::uintptr_t(window));
    if (OnWindowGone)
        OnWindowGone(window);
}

// ---------------------------------------------------------------- showing

std::optional<bool> Desktop::ShowWindow(Handle window, ShowCommand command)
{
    Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const bool wasVisible = (record->Style & style::Visible) != 0;
    switch (command) {
    case ShowCommand::Hide:
        if (!wasVisible)
            return false;
        record->Style &= ~style::Visible;
        Send(window, msg::ShowWindow, 0, 0);
        if (record = Find(window); !record)
            return wasVisible;
        if (record->IsTopLevel()) {
            HideTopLevel(window);
        } else if (AncestorsVisible(*record)) {
            InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
        }
        return wasVisible;
    case ShowCommand::Minimize:
        if (!record->IsTopLevel())
            return Fail(error::NotSupported, "only top-level windows can be minimised");
        if (!wasVisible)
            ShowWindow(window, ShowCommand::ShowNoActivate);
        if (record = Find(window); !record || record->Top->Minimized)
            return wasVisible;
        // FIXME: the backend cannot iconify a frame yet; the window only
        // takes the minimised state here, as if the user had minimised it.
        record->Top->Minimized = true;
        if (FActive == window) {
            FActive = Handle::None;
            Send(window, msg::Activate, activation::Inactive, 0);
            DropFocus(Handle::None);
        }
        if (Find(window))
            Send(window, msg::Size, size_kind::Minimized, 0);
        return wasVisible;
    case ShowCommand::Show:
    case ShowCommand::ShowNoActivate:
    case ShowCommand::Restore: {
        const bool activate = command != ShowCommand::ShowNoActivate;
        if (record->IsTopLevel() && record->Top->Minimized && command == ShowCommand::Restore) {
            record->Top->Minimized = false;
            Send(window, msg::Size, size_kind::Restored, PackPoint(record->Bounds.Width, record->Bounds.Height));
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
        } else if (record->IsTopLevel() && activate && FActive != window && CanActivate(*record)) {
            Activate(window);
        }
        return wasVisible;
    }
    }
    return wasVisible;
}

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
    spec.Icon = top.HasIcon ? &top.Icon : nullptr;
    if (const Window* owner = Find(record.Owner); owner && owner->Top)
        spec.Owner = owner->Top->Native;
    top.Native = FBackend.OpenWindow(spec);
    if (layered || top.Native == backend::kNoWindow)
        return;
    // The backend may place a centred frame differently (it knows the decorations).
    const gfx::Rect placed = FBackend.Bounds(top.Native);
    if (!placed.IsEmpty() && placed.Origin() != record.Bounds.Origin()) {
        record.Bounds.X = placed.X;
        record.Bounds.Y = placed.Y;
        Send(record.Self, msg::Move, 0, PackPoint(placed.X, placed.Y));
    }
}

void Desktop::ShowTopLevel(Handle window, bool activate)
{
    Window* record = Find(window);
    OpenNative(*record);
    if (record = Find(window); !record)
        return;
    TopLevelState& top = *record->Top;
    const bool layered = (record->ExStyle & ex_style::Layered) != 0;
    activate = activate && CanActivate(*record);
    if (layered) {
        if (top.HasContent && !top.NativeShown) {
            FBackend.PresentOverlay(top.Native, record->Bounds, top.Content, top.Alpha);
            FBackend.Show(top.Native, false);
            top.NativeShown = true;
        }
        return;
    }
    FBackend.Show(top.Native, activate);
    top.NativeShown = true;
    Invalidate(window, std::nullopt, true);
    RaiseTopLevel(window);
    if (activate)
        Activate(window);
}

void Desktop::HideTopLevel(Handle window)
{
    Window* record = Find(window);
    TopLevelState& top = *record->Top;
    if (top.NativeShown && !top.ClosedOutside)
        FBackend.Hide(top.Native);
    top.NativeShown = false;
    if (FHover != Handle::None && Root(FHover) == window)
        UpdateHover(Handle::None);
    if (FFocus != Handle::None && Root(FFocus) == window)
        DropFocus(Handle::None);
    if (FActive == window) {
        FActive = Handle::None;
        Send(window, msg::Activate, activation::Inactive, 0);
        ActivateNext(window);
    }
}

bool Desktop::IsVisible(Handle window) const
{
    const Window* record = Find(window);
    return record && (record->Style & style::Visible) && AncestorsVisible(*record);
}

bool Desktop::AncestorsVisible(const Window& window) const
{
    for (const Window* parent = Find(window.Parent); parent; parent = Find(parent->Parent)) {
        if (!(parent->Style & style::Visible))
            return false;
    }
    return true;
}

bool Desktop::AncestorsEnabled(const Window& window) const
{
    for (const Window* record = &window; record; record = Find(record->Parent)) {
        if (record->Style & style::Disabled)
            return false;
    }
    return true;
}

std::optional<bool> Desktop::EnableWindow(Handle window, bool enable)
{
    Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const bool wasDisabled = (record->Style & style::Disabled) != 0;
    if (wasDisabled != enable)
        return wasDisabled;
    if (enable) {
        record->Style &= ~style::Disabled;
    } else {
        record->Style |= style::Disabled;
        if (FFocus != Handle::None && (FFocus == window || IsChild(window, FFocus)))
            DropFocus(Handle::None);
        if (FCapture != Handle::None && (FCapture == window || IsChild(window, FCapture)))
            ReleaseCapture();
    }
    if (Find(window))
        Send(window, msg::Enable, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool Desktop::IsEnabled(Handle window) const
{
    const Window* record = Find(window);
    return record && !(record->Style & style::Disabled);
}

bool Desktop::SetStyle(Handle window, std::uint32_t newStyle)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if ((newStyle ^ record->Style) & (style::Child | style::Popup))
        return Fail(error::NotSupported, "a window cannot change between child, pop-up and overlapped");
    const std::uint32_t allowed = record->IsTopLevel() ? kTopLevelStyles : kChildStyles;
    if (newStyle & ~allowed)
        return Fail(error::NotSupported, "unsupported style bits");
    record->Style = newStyle;
    return true;
}

bool Desktop::SetExStyle(Handle window, std::uint32_t newExStyle)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if ((newExStyle ^ record->ExStyle) & (ex_style::Layered | ex_style::Transparent))
        return Fail(error::NotSupported, "a window cannot become or stop being layered");
    const std::uint32_t allowed = record->IsTopLevel() ? kTopLevelExStyles : kChildExStyles;
    if (newExStyle & ~allowed)
        return Fail(error::NotSupported, "unsupported extended style bits");
    record->ExStyle = newExStyle;
    return true;
}

// ---------------------------------------------------------------- geometry

gfx::Point Desktop::OriginInRoot(const Window& window) const
{
    gfx::Point origin;
    for (const Window* record = &window; record && !record->IsTopLevel(); record = Find(record->Parent)) {
        origin.X += record->Bounds.X;
        origin.Y += record->Bounds.Y;
    }
    return origin;
}

gfx::Rect Desktop::RectInRoot(const Window& window) const
{
    const gfx::Point origin = OriginInRoot(window);
    return { origin.X, origin.Y, window.Bounds.Width, window.Bounds.Height };
}

gfx::Rect Desktop::VisibleRectInRoot(const Window& window) const
{
    if (!(window.Style & style::Visible) && !window.IsTopLevel())
        return {};
    gfx::Rect visible = RectInRoot(window);
    for (const Window* parent = Find(window.Parent); parent; parent = Find(parent->Parent)) {
        if (!(parent->Style & style::Visible) && !parent->IsTopLevel())
            return {};
        visible = gfx::Intersect(visible, RectInRoot(*parent));
    }
    return visible;
}

std::optional<gfx::Rect> Desktop::ScreenRect(Handle window) const
{
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const Window* root = Find(Root(window));
    const gfx::Point origin = OriginInRoot(*record);
    return gfx::Rect { root->Bounds.X + origin.X, root->Bounds.Y + origin.Y, record->Bounds.Width,
        record->Bounds.Height };
}

std::optional<gfx::Point> Desktop::ClientToScreen(Handle window, gfx::Point point) const
{
    const auto rect = ScreenRect(window);
    if (!rect)
        return std::nullopt;
    return gfx::Point { point.X + rect->X, point.Y + rect->Y };
}

std::optional<gfx::Point> Desktop::ScreenToClient(Handle window, gfx::Point point) const
{
    const auto rect = ScreenRect(window);
    if (!rect)
        return std::nullopt;
    return gfx::Point { point.X - rect->X, point.Y - rect->Y };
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
    if (bounds == old)
        return true;
    const bool moved = bounds.Origin() != old.Origin();
    const bool resized = bounds.Width != old.Width || bounds.Height != old.Height;

    if (!record->IsTopLevel()) {
        const bool shown = (record->Style & style::Visible) && AncestorsVisible(*record);
        if (shown)
            InvalidateInParent(*record, { 0, 0, old.Width, old.Height });
        record->Bounds = bounds;
        if (shown)
            Invalidate(window, std::nullopt, true);
    } else {
        TopLevelState& top = *record->Top;
        record->Bounds = bounds;
        if (record->ExStyle & ex_style::Layered) {
            if (top.NativeShown && top.HasContent && top.Content.Width() == bounds.Width
                && top.Content.Height() == bounds.Height)
                FBackend.PresentOverlay(top.Native, bounds, top.Content, top.Alpha);
        } else {
            if (resized) {
                top.BackBuffer.Resize(bounds.Width, bounds.Height, kUnpaintedPixel);
                top.Dirty = gfx::Intersect(top.Dirty, top.BackBuffer.Bounds());
                Invalidate(window, std::nullopt, true);
            }
            if (top.Native != backend::kNoWindow && !top.ClosedOutside)
                FBackend.SetBounds(top.Native, bounds);
        }
    }
    if (moved && Find(window))
        Send(window, msg::Move, 0, PackPoint(bounds.X, bounds.Y));
    if (resized && Find(window))
        Send(window, msg::Size, size_kind::Restored, PackPoint(bounds.Width, bounds.Height));
    return true;
}

bool Desktop::SetText(Handle window, std::string_view text)
{
    Window* record = Require(window);
    if (!record)
        return false;
    record->Text = std::string(text);
    if (record->IsTopLevel() && record->Top->Native != backend::kNoWindow && !record->Top->ClosedOutside)
        FBackend.SetTitle(record->Top->Native, record->Text);
    return true;
}

bool Desktop::SetIcon(Handle window, const gfx::Bitmap* icon)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (!record->IsTopLevel())
        return Fail(error::InvalidParameter, "only top-level windows have icons");
    // NOTE: the backend takes the icon when it opens the window, which
    // happens at the first showing; an icon set later is kept for a new
    // backend window but does not reach one that is already open.
    record->Top->HasIcon = icon != nullptr;
    record->Top->Icon = icon ? *icon : gfx::Bitmap();
    return true;
}

// ---------------------------------------------------------------- relations

Handle Desktop::Parent(Handle window) const
{
    const Window* record = Require(window);
    return record ? record->Parent : Handle::None;
}

Handle Desktop::Root(Handle window) const
{
    const Window* record = Find(window);
    if (!record)
        return Handle::None;
    while (!record->IsTopLevel()) {
        const Window* parent = Find(record->Parent);
        if (!parent)
            return Handle::None;
        record = parent;
    }
    return record->Self;
}

bool Desktop::IsChild(Handle parent, Handle window) const
{
    if (!Find(parent))
        return false;
    for (const Window* record = Find(window); record; record = Find(record->Parent)) {
        if (record->Parent == parent)
            return true;
    }
    return false;
}

Handle Desktop::Related(Handle window, Relation relation) const
{
    const Window* record = Require(window);
    if (!record)
        return Handle::None;
    if (relation == Relation::Owner)
        return record->Owner;
    if (relation == Relation::Child)
        return record->Children.empty() ? Handle::None : record->Children.back();
    const Window* parent = Find(record->Parent);
    const std::vector<Handle>& siblings = parent ? parent->Children : FTopLevels;
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    if (it == siblings.end())
        return Handle::None;
    // The lists run from the bottom of the z-order up; the Windows relations from the top down.
    switch (relation) {
    case Relation::First:
        return siblings.back();
    case Relation::Last:
        return siblings.front();
    case Relation::Next:
        return it == siblings.begin() ? Handle::None : *(it - 1);
    case Relation::Previous:
        return it + 1 == siblings.end() ? Handle::None : *(it + 1);
    default:
        return Handle::None;
    }
}

bool Desktop::SetParent(Handle child, Handle parent)
{
    Window* record = Require(child);
    if (!record)
        return false;
    if (record->IsTopLevel())
        return Fail(error::NotSupported, "a top-level window cannot become a child");
    Window* newParent = Require(parent);
    if (!newParent)
        return false;
    if (parent == child || IsChild(child, parent))
        return Fail(error::InvalidParameter, "a window cannot become a child of itself or of its own child");
    if (record->Parent == parent)
        return true;
    const bool shown = (record->Style & style::Visible) && AncestorsVisible(*record);
    if (shown)
        InvalidateInParent(*record, { 0, 0, record->Bounds.Width, record->Bounds.Height });
    if (Window* oldParent = Find(record->Parent))
        std::erase(oldParent->Children, child);
    newParent->Children.push_back(child);
    record->Parent = parent;
    if ((record->Style & style::Visible) && AncestorsVisible(*record))
        Invalidate(child, std::nullopt, true);
    return true;
}

Handle Desktop::WindowFromPoint(gfx::Point screen) const
{
    return HitTestScreen(screen);
}

Handle Desktop::HitTest(Handle topLevel, gfx::Point client) const
{
    const Window* record = Find(topLevel);
    if (!record)
        return Handle::None;
    for (;;) {
        const Window* next = nullptr;
        for (auto it = record->Children.rbegin(); it != record->Children.rend(); ++it) {
            const Window* child = Find(*it);
            if (child && (child->Style & style::Visible) && child->Bounds.Contains(client)) {
                next = child;
                break;
            }
        }
        if (!next)
            return record->Self;
        client.X -= next->Bounds.X;
        client.Y -= next->Bounds.Y;
        record = next;
    }
}

Handle Desktop::HitTestScreen(gfx::Point screen) const
{
    for (auto it = FTopLevels.rbegin(); it != FTopLevels.rend(); ++it) {
        const Window* top = Find(*it);
        if (!top || !(top->Style & style::Visible) || top->Top->Minimized)
            continue;
        // Overlays let every pointer action through to what lies beneath.
        if (top->ExStyle & ex_style::Layered)
            continue;
        if (top->Bounds.Contains(screen))
            return HitTest(*it, { screen.X - top->Bounds.X, screen.Y - top->Bounds.Y });
    }
    return Handle::None;
}

// ---------------------------------------------------------------- z-order

bool Desktop::BringToTop(Handle window)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (record->IsTopLevel()) {
        RaiseTopLevel(window);
        return true;
    }
    Window* parent = Find(record->Parent);
    if (!parent || parent->Children.back() == window)
        return true;
    std::erase(parent->Children, window);
    parent->Children.push_back(window);
    if ((record->Style & style::Visible) && AncestorsVisible(*record))
        Invalidate(window, std::nullopt, true);
    return true;
}

void Desktop::RaiseTopLevel(Handle window)
{
    const Window* record = Find(window);
    if (!record)
        return;
    std::erase(FTopLevels, window);
    // Topmost windows stay above the others; within each band the raised
    // window goes to the top.
    const bool topmost = (record->ExStyle & ex_style::TopMost) != 0;
    auto position = FTopLevels.end();
    if (!topmost) {
        position = std::find_if(FTopLevels.begin(), FTopLevels.end(), [&](Handle other) {
            const Window* candidate = Find(other);
            return candidate && (candidate->ExStyle & ex_style::TopMost);
        });
    }
    FTopLevels.insert(position, window);
}

backend::NativeId Desktop::NativeOf(Handle window) const
{
    const Window* root = Find(Root(window));
    return root ? root->Top->Native : backend::kNoWindow;
}

Handle Desktop::WindowOfNative(backend::NativeId native) const
{
    if (native == backend::kNoWindow)
        return Handle::None;
    for (const Handle top : FTopLevels) {
        const Window* record = Find(top);
        if (record && record->Top->Native == native && !record->Top->ClosedOutside)
            return top;
    }
    return Handle::None;
}

// ---------------------------------------------------------------- default handling

std::intptr_t Desktop::DefaultProcedure(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (id) {
    case msg::NonClientCreate:
        return 1;
    case msg::Close:
        DestroyWindow(window);
        return 0;
    case msg::SystemKeyDown:
        if (wParam == backend::key::F4 && (lParam & (1 << 29))) { // Alt+F4
            const Handle root = Root(window);
            if (root != Handle::None)
                Send(root, msg::SystemCommand, system_command::Close, 0);
        }
        return 0;
    case msg::SystemCommand:
        switch (wParam & 0xFFF0) {
        case system_command::Close:
            Send(window, msg::Close, 0, 0);
            break;
        case system_command::Minimize:
            ShowWindow(window, ShowCommand::Minimize);
            break;
        case system_command::Restore:
            ShowWindow(window, ShowCommand::Restore);
            break;
        default:
            break;
        }
        return 0;
    case msg::Paint:
        Validate(window, std::nullopt);
        return 0;
    case msg::Activate:
        if ((wParam & 0xFFFF) != activation::Inactive && (wParam >> 16) == 0)
            SetFocus(window);
        return 0;
    case msg::SetText: {
        const char* text = reinterpret_cast<const char*>(lParam);
        return SetText(window, text ? std::string_view(text) : std::string_view()) ? 1 : 0;
    }
    case msg::GetText: {
        const Window* record = Find(window);
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!record || !buffer || wParam == 0)
            return 0;
        const std::size_t count = std::min<std::size_t>(record->Text.size(), wParam - 1);
        std::copy_n(record->Text.data(), count, buffer);
        buffer[count] = '\0';
        return std::intptr_t(count);
    }
    case msg::GetTextLength: {
        const Window* record = Find(window);
        return record ? std::intptr_t(record->Text.size()) : 0;
    }
    case msg::MouseActivate:
        return 1; // activate
    case msg::NonClientHitTest:
        return 1; // the client area: we have no other
    case msg::NonClientActivate:
        return 1;
    default:
        return 0;
    }
}

} // namespace wnd
