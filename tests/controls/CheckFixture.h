// SPDX-License-Identifier: MIT

#pragma once

// Check controls on a shown form on the headless backend, skin strips made
// in the test, and an event log that every handler writes to.

#include "controls/NimboCheck.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Bmp.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Form.h"
#include "vcl/GroupBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

using Nimbocheck::TNimboCheck;

// The colours of the state frames 0..4 of a test strip.
inline constexpr gfx::Color kFrameColors[5] = { 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0 };
// The mark of a test strip: an opaque 3 x 3 square at (5, 5), premultiplied.
inline constexpr gfx::Color kMarkColor = 0xFF00C000;
inline constexpr int kMarkLeft = 5;
inline constexpr int kMarkSize = 3;

// A strip of six frames of width x frameHeight (plus extraRows below them):
// frames 0..4 solid in kFrameColors (alpha as given), frame 5 transparent but
// for the mark square.
inline gfx::Bitmap MakeStrip(
    int width = 13, int frameHeight = 13, std::uint8_t stateAlpha = 255, int extraRows = 0, gfx::Color tint = 0)
{
    gfx::Bitmap strip(width, frameHeight * 6 + extraRows, 0);
    for (int k = 0; k < 5; ++k) {
        const gfx::Color color = ((kFrameColors[k] ^ tint) & 0x00FFFFFF) | (gfx::Color(stateAlpha) << 24);
        for (int y = k * frameHeight; y < (k + 1) * frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                strip.SetPixel(x, y, color);
    }
    for (int y = 0; y < kMarkSize; ++y)
        for (int x = 0; x < kMarkSize; ++x)
            if (kMarkLeft + x < width && kMarkLeft + y < frameHeight)
                strip.SetPixel(kMarkLeft + x, 5 * frameHeight + kMarkLeft + y, kMarkColor ^ (tint & 0x00FFFFFF));
    return strip;
}

inline void LoadStrip(vcl::TBitmap& bitmap, const gfx::Bitmap& strip)
{
    const std::vector<std::uint8_t> bytes = gfx::EncodeBmp(strip);
    bitmap.LoadFromBytes(bytes);
}

inline gfx::Color Rgb(gfx::Color c)
{
    return c & 0x00FFFFFF;
}

class CheckFixture : public ::testing::Test {
protected:
    CheckFixture()
    {
        form->SetBounds(0, 0, 300, 200);
        form->Show();
        app.Pump();
    }

    // A check control on parent at (x, y), 81 x 13, with its own test strip.
    TNimboCheck* NewCheck(
        const std::string& name, vcl::TWinControl* parent = nullptr, int x = 10, int y = 10, bool withStrip = true)
    {
        auto* check = new TNimboCheck(form);
        check->SetName(name);
        check->SetParent(parent ? parent : form);
        check->SetBounds(x, y, 81, 13);
        if (withStrip) {
            vcl::TBitmap strip;
            LoadStrip(strip, MakeStrip());
            check->SetImages(&strip);
        }
        Watch(check);
        return check;
    }

    // Every event of the control writes "Name.Event" to the log.
    void Watch(TNimboCheck* check)
    {
        const std::string n = check->Name();
        check->SetOnClick([this, n](vcl::TObject*) { log.push_back(n + ".Click"); });
        check->SetOnMouseEnter([this, n](vcl::TObject*) { log.push_back(n + ".MouseEnter"); });
        check->SetOnMouseLeave([this, n](vcl::TObject*) { log.push_back(n + ".MouseLeave"); });
        check->SetOnMouseDown([this, n](vcl::TObject*) { log.push_back(n + ".MouseDown"); });
        check->SetOnMouseUp([this, n](vcl::TObject*) { log.push_back(n + ".MouseUp"); });
        check->SetOnKeyDown([this, n](vcl::TObject*) { log.push_back(n + ".KeyDown"); });
        check->SetOnKeyUp([this, n](vcl::TObject*) { log.push_back(n + ".KeyUp"); });
        check->SetOnStopShadow([this, n](vcl::TObject*) { log.push_back(n + ".StopShadow"); });
        check->SetOnChange([this, n](vcl::TObject*) { log.push_back(n + ".Change"); });
    }

    gfx::Color Pixel(TNimboCheck* check, int x, int y)
    {
        app.Pump();
        return Rgb(app.Host().PresentedPixel(check->WindowHandle(), { x, y }));
    }

    void MouseTo(TNimboCheck* check, int x = 3, int y = 3)
    {
        app.Host().MoveTo(check->Handle(), { x, y });
        app.Pump();
    }

    void MouseAway()
    {
        app.Screen().MovePointer({ 1000, 700 });
        app.Pump();
    }

    void Press(int button = 1)
    {
        app.Screen().PressButton(button);
        app.Pump();
    }

    void Release(int button = 1)
    {
        app.Screen().ReleaseButton(button);
        app.Pump();
    }

    void KeyPress(WORD key, bool repeat = false)
    {
        app.Screen().PressKey(key, repeat);
        app.Pump();
    }

    void KeyRelease(WORD key)
    {
        app.Screen().ReleaseKey(key);
        app.Pump();
    }

    test::VclTestApp app;
    vcl::TForm* form = new vcl::TForm(&app.Application(), 0);
    std::vector<std::string> log;
};

} // namespace test
