// SPDX-License-Identifier: MIT

// MessageBoxA: a modal box of our own window class, drawn by us, run by its
// own message loop while every other top-level window is disabled.

#include "platform/win32/User.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/Text.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kClassName[] = "NimboMessageBox";
constexpr char kDefaultCaption[] = "Error";
constexpr char kButtonText[] = "OK";

// The box's measures on a screen of 96 dots per inch. On a denser screen
// its font grows with the density, and every measure with the ratio of the
// text heights that font has there and here, as a form's layout does: at a
// fractional density (120, 144) the parts keep their proportions to text
// that is drawn at a whole pixel size, so nothing is cut off and text stays
// crisp.
constexpr int kFontHeight = -11; // the dialog font of 8 points
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonBorder = 1;
constexpr int kMinimumWidth = 180;
constexpr int kBaseDensity = 96;

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kIconRed = RGB(232, 17, 35);
constexpr COLORREF kIconCross = RGB(255, 255, 255);
constexpr COLORREF kButtonBorderColor = RGB(0, 120, 215); // the default button's border
constexpr COLORREF kButtonFace = RGB(225, 225, 225);
constexpr COLORREF kButtonPressed = RGB(204, 228, 247);

// A font the box made for itself, deleted with the box.
class OwnFont {
public:
    OwnFont() = default;
    explicit OwnFont(int dotsPerInch)
    {
        LOGFONTA logFont {};
        logFont.lfHeight = -((-kFontHeight * dotsPerInch + kBaseDensity / 2) / kBaseDensity);
        logFont.lfWeight = FW_NORMAL;
        logFont.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(logFont.lfFaceName, win32::kDialogFaceName, LF_FACESIZE - 1);
        FFont = CreateFontIndirectA(&logFont);
    }
    ~OwnFont() { Release(); }
    OwnFont(const OwnFont&) = delete;
    OwnFont& operator=(const OwnFont&) = delete;
    OwnFont& operator=(OwnFont&& other) noexcept
    {
        std::swap(FFont, other.FFont);
        return *this;
    }
    HFONT Handle() const { return FFont; }

    // The height of a line of text in this font, or 0.
    int TextHeight() const
    {
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(FFont));
        TEXTMETRICA metrics {};
        const int height = GetTextMetricsA(dc, &metrics) ? int(metrics.tmHeight) : 0;
        SelectObject(dc, old);
        DeleteDC(dc);
        return height;
    }

private:
    void Release()
    {
        if (FFont)
            DeleteObject(reinterpret_cast<HGDIOBJ>(FFont));
        FFont = nullptr;
    }
    HFONT FFont = nullptr;
};

// What one box shows, where, and how far it has got.
struct BoxState {
    std::vector<std::string> Lines;
    bool ErrorIcon = false;
    OwnFont Font;
    int LineHeight = 0;
    int Margin = kMargin;
    int Border = kButtonBorder;
    RECT Icon {};
    RECT Text {};
    RECT Button {};
    bool Pressed = false;
    bool Done = false;
};

SIZE Layout(BoxState& state, int dotsPerInch);

BoxState* StateOf(HWND window)
{
    return reinterpret_cast<BoxState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else if (*c != '\r')
            lines.back() += *c;
    }
    return lines;
}

bool Inside(const RECT& rect, LPARAM point)
{
    const int x = GET_X_LPARAM(point);
    const int y = GET_Y_LPARAM(point);
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

void Fill(HDC dc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

gfx::Color ToPixel(COLORREF color)
{
    return gfx::MakeColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The error icon: a red disc with a white cross filling the rectangle,
// antialiased by sampling each pixel on a 4 x 4 grid, over whatever the DC
// already shows. Drawn at its size rather than scaled, it stays sharp on a
// dense screen.
void DrawErrorIcon(HDC dc, const RECT& place)
{
    win32::DeviceContext* context = win32::LookupDC(dc);
    if (!context || !context->Target)
        return;
    const int size = place.right - place.left;
    constexpr int kSamples = 4;
    const double unit = size / double(kIconSize); // the drawing is made for 32 x 32
    const double centre = size / 2.0;
    const double radius = size / 2.0 - 0.5;
    const double arm = 6.5 * unit; // half the cross's extent
    const double halfStroke = 1.6 * unit; // half the cross's stroke width
    const int iconX = place.left + context->Origin.X; // target coordinates
    const int iconY = place.top + context->Origin.Y;
    const gfx::Rect area = gfx::Intersect(
        gfx::Rect { iconX, iconY, size, size }, gfx::Intersect(context->Clip, context->Target->Bounds()));
    if (area.IsEmpty())
        return;
    gfx::Bitmap& target = *context->Target;
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        for (int x = area.Left(); x < area.Right(); ++x) {
            int red = 0;
            int cross = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = (x - iconX) + (sx + 0.5) / kSamples - centre;
                    const double py = (y - iconY) + (sy + 0.5) / kSamples - centre;
                    if (px * px + py * py > radius * radius)
                        continue;
                    const bool onCross = std::abs(px) <= arm && std::abs(py) <= arm
                        && (std::abs(px - py) <= halfStroke * 1.4142 || std::abs(px + py) <= halfStroke * 1.4142);
                    (onCross ? cross : red)++;
                }
            }
            const int total = kSamples * kSamples;
            const gfx::Color under = target.Pixel(x, y);
            const auto mix = [&](int shift) {
                const int background = int((under >> shift) & 0xFF);
                const int r = int((ToPixel(kIconRed) >> shift) & 0xFF);
                const int w = int((ToPixel(kIconCross) >> shift) & 0xFF);
                const int none = total - red - cross;
                return gfx::Color((background * none + r * red + w * cross + total / 2) / total) << shift;
            };
            target.SetPixel(x, y, 0xFF000000 | mix(16) | mix(8) | mix(0));
        }
    }
    if (context->Drawn)
        context->Drawn(area);
}

void Paint(HWND window, const BoxState& state)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client {};
    GetClientRect(window, &client);
    const int footerTop = state.Button.top - state.Margin;
    Fill(dc, RECT { 0, 0, client.right, footerTop }, GetSysColor(COLOR_WINDOW));
    Fill(dc, RECT { 0, footerTop, client.right, client.bottom }, GetSysColor(COLOR_BTNFACE));
    if (state.ErrorIcon)
        DrawErrorIcon(dc, state.Icon);

    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(state.Font.Handle()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColor);
    for (std::size_t i = 0; i < state.Lines.size(); ++i) {
        RECT line { state.Text.left, state.Text.top + int(i) * state.LineHeight, state.Text.right,
            state.Text.top + int(i + 1) * state.LineHeight };
        DrawTextA(dc, state.Lines[i].c_str(), -1, &line, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }

    Fill(dc, state.Button, kButtonBorderColor);
    const int border = state.Border;
    const RECT face { state.Button.left + border, state.Button.top + border, state.Button.right - border,
        state.Button.bottom - border };
    Fill(dc, face, state.Pressed ? kButtonPressed : kButtonFace);
    RECT label = state.Button;
    DrawTextA(dc, kButtonText, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

// The loop ends and then the box goes, after the other windows are enabled
// again, so that the activation can return to them.
void Finish(BoxState& state)
{
    state.Done = true;
}

LRESULT CALLBACK MessageBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    BoxState* state = StateOf(window);
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(window, *state);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_KEYDOWN:
        // Enter and Escape act at once, as a dialog does; Space pushes the
        // button, which then acts when the key comes up.
        if (wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE)) {
            Finish(*state);
        } else if (wParam == WPARAM(VK_SPACE) && !state->Pressed) {
            state->Pressed = true;
            InvalidateRect(window, &state->Button, FALSE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == WPARAM(VK_SPACE) && state->Pressed)
            Finish(*state);
        return 0;
    case WM_LBUTTONDOWN:
        if (Inside(state->Button, lParam)) {
            state->Pressed = true;
            SetCapture(window);
            InvalidateRect(window, &state->Button, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->Pressed) {
            state->Pressed = false;
            ReleaseCapture();
            InvalidateRect(window, &state->Button, FALSE);
            if (Inside(state->Button, lParam))
                Finish(*state);
        }
        return 0;
    case WM_DPICHANGED: {
        // Laid out again for the new density, about the same centre.
        RECT bounds {};
        GetWindowRect(window, &bounds);
        const SIZE size = Layout(*state, LOWORD(wParam));
        const int centreX = (bounds.left + bounds.right) / 2;
        const int centreY = (bounds.top + bounds.bottom) / 2;
        SetWindowPos(window, nullptr, centreX - size.cx / 2, centreY - size.cy / 2, size.cx, size.cy,
            SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_CLOSE:
        Finish(*state);
        return 0;
    case WM_DESTROY:
        state->Done = true;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool EnsureClass()
{
    WNDCLASSEXA existing {};
    if (GetClassInfoExA(nullptr, kClassName, &existing))
        return true;
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MessageBoxProc;
    windowClass.lpszMenuName = "";
    windowClass.lpszClassName = kClassName;
    return RegisterClassExA(&windowClass) != 0;
}

// Makes the font for the density, measures the text and places icon, text
// and button; returns the client size.
SIZE Layout(BoxState& state, int dotsPerInch)
{
    state.Font = OwnFont(dotsPerInch);
    const int textHeight = state.Font.TextHeight();
    const int baseTextHeight = OwnFont(kBaseDensity).TextHeight();
    const auto scaled = [&](int value) {
        if (textHeight <= 0 || baseTextHeight <= 0)
            return (value * dotsPerInch + kBaseDensity / 2) / kBaseDensity;
        return (value * textHeight + baseTextHeight / 2) / baseTextHeight;
    };
    state.Margin = scaled(kMargin);
    state.Border = std::max(1, scaled(kButtonBorder));
    const int margin = state.Margin;
    const int iconSize = scaled(kIconSize);
    const int buttonWidth = scaled(kButtonWidth);
    const int buttonHeight = scaled(kButtonHeight);

    const HDC screen = GetDC(nullptr);
    const HGDIOBJ oldFont = SelectObject(screen, reinterpret_cast<HGDIOBJ>(state.Font.Handle()));
    int textWidth = 0;
    SIZE probe {};
    GetTextExtentPoint32A(screen, "Ay", 2, &probe);
    state.LineHeight = std::max<int>(probe.cy, 1);
    for (const std::string& line : state.Lines) {
        SIZE extent {};
        if (!line.empty() && GetTextExtentPoint32A(screen, line.c_str(), int(line.size()), &extent))
            textWidth = std::max<int>(textWidth, extent.cx);
    }
    SIZE label {};
    GetTextExtentPoint32A(screen, kButtonText, int(std::strlen(kButtonText)), &label);
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);

    state.Icon = state.ErrorIcon ? RECT { margin, margin, margin + iconSize, margin + iconSize } : RECT {};
    const int textLeft = state.ErrorIcon ? margin + iconSize + margin : margin;
    const int textHeightAll = state.LineHeight * int(state.Lines.size());
    const int contentHeight = std::max(state.ErrorIcon ? iconSize : 0, textHeightAll);
    // The button holds its label with a margin on either side even where the
    // font is wider than the scaled button expects.
    const int wideButton = std::max(buttonWidth, int(label.cx) + 2 * margin);
    const int width = std::max({ textLeft + textWidth + margin, wideButton + 2 * margin, scaled(kMinimumWidth) });
    const int textTop = margin + (contentHeight - textHeightAll) / 2;
    state.Text = RECT { textLeft, textTop, textLeft + textWidth, textTop + textHeightAll };
    const int buttonTop = margin + contentHeight + 2 * margin;
    const int buttonLeft = (width - wideButton) / 2;
    state.Button = RECT { buttonLeft, buttonTop, buttonLeft + wideButton, buttonTop + buttonHeight };
    return SIZE { width, buttonTop + buttonHeight + margin };
}

// Keeps the other windows disabled while the box runs, and gives them back
// whatever happens in the loop, an exception included.
class ModalScope {
public:
    explicit ModalScope(HWND box)
        : FBox(box)
    {
        wnd::Desktop* desktop = win32::CurrentDesktop();
        for (const wnd::Handle top : desktop->TopLevels()) {
            const HWND window = win32::ToHwnd(top);
            if (window != box && IsWindowEnabled(window) && IsWindowVisible(window)) {
                EnableWindow(window, FALSE);
                FDisabled.push_back(window);
            }
        }
    }
    ~ModalScope()
    {
        // Enabled again before the box goes, so the activation returns to them.
        for (const HWND window : FDisabled) {
            if (IsWindow(window))
                EnableWindow(window, TRUE);
        }
        if (IsWindow(FBox))
            DestroyWindow(FBox);
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    HWND FBox;
    std::vector<HWND> FDisabled;
};

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!win32::RequireDesktop())
        return 0;
    if ((type & 0xF) != MB_OK) {
        wnd::Fail(ERROR_NOT_SUPPORTED, "only MB_OK message boxes are supported");
        return 0;
    }
    if (owner && !IsWindow(owner)) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid owner window");
        return 0;
    }
    if (!EnsureClass())
        return 0;

    BoxState state;
    state.Lines = SplitLines(text);
    state.ErrorIcon = (type & 0xF0) == MB_ICONERROR;
    const SIZE size = Layout(state, int(GetDpiForSystem()));

    int x = CW_USEDEFAULT;
    int y = 0;
    const HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    RECT ownerRect {};
    if (root && IsWindowVisible(root) && GetWindowRect(root, &ownerRect)) {
        x = (ownerRect.left + ownerRect.right - size.cx) / 2;
        y = (ownerRect.top + ownerRect.bottom - size.cy) / 2;
    }
    const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0);
    const HWND box = CreateWindowExA(exStyle, kClassName, caption ? caption : kDefaultCaption,
        WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, size.cx, size.cy, root, nullptr, nullptr, &state);
    if (!box)
        return 0;

    bool quit = false;
    WPARAM quitCode = 0;
    {
        ModalScope modal(box);
        ShowWindow(box, SW_SHOW);
        MSG message {};
        while (!state.Done) {
            const BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == -1)
                break;
            if (got == 0) {
                quit = true;
                quitCode = message.wParam;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // A quit that arrived during the box belongs to the outer loop.
    if (quit)
        PostQuitMessage(int(quitCode));
    return IDOK;
}
