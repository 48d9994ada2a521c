// SPDX-License-Identifier: MIT

#include "vcl/Scaling.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Form.h"
#include "vcl/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Lengths that follow the screen's density, and a form's window through a
// series of density changes.

namespace {

using Ratio = std::pair<int, int>; // multiplier, divisor

struct LengthCase {
    const char* name;
    int origin;
    std::vector<Ratio> ratios;
    int expected;
};

TEST(ScaledLength, ScalesFromWhereTheRunBegan)
{
    const LengthCase cases[] = {
        // By a text height of 13 that becomes 4 and back, step by step: 105
        // would give 32.3 -> 32, then 104.
        { "there and back", 105, { { 4, 13 }, { 13, 4 } }, 105 },
        { "there and back five times", 121,
            { { 4, 13 }, { 13, 4 }, { 4, 13 }, { 13, 4 }, { 4, 13 }, { 13, 4 }, { 4, 13 }, { 13, 4 }, { 4, 13 },
                { 13, 4 } },
            121 },
        { "through several densities and back", 305, { { 4, 13 }, { 26, 4 }, { 5, 26 }, { 19, 5 }, { 13, 19 } }, 305 },
        // Anywhere in a run the length is what one scaling from the origin
        // gives: 305 * 19 / 13 = 445.77.
        { "through several densities to a third", 305, { { 4, 13 }, { 26, 4 }, { 19, 26 } }, 446 },
        { "a negative length", -11, { { 24, 96 }, { 96, 24 } }, -11 },
        { "no ratio that is not positive", 81, { { 0, 13 }, { 13, 0 }, { -4, 13 }, { 4, -13 } }, 81 },
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TScaledLength length;
        int value = c.origin;
        for (const auto& [multiplier, divisor] : c.ratios)
            value = length.Scale(value, multiplier, divisor);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(ScaledLength, AValueSetMeanwhileStartsANewRun)
{
    vcl::TScaledLength length;
    EXPECT_EQ(length.Scale(105, 4, 13), 32);
    // Someone else made it 40: that is where the way back starts.
    EXPECT_EQ(length.Scale(40, 13, 4), 130);
    EXPECT_EQ(length.Scale(130, 4, 13), 40);
}

// Ratios that never cancel out would make the run's ratio grow without end;
// the length stays close to the true product instead of overflowing.
TEST(ScaledLength, ARunThatNeverComesBackStaysInRange)
{
    vcl::TScaledLength length;
    int value = 1000;
    double exact = 1000;
    constexpr int kSteps = 40;
    for (int i = 0; i < kSteps; ++i) {
        const int multiplier = i % 2 ? 1000003 : 999983; // primes, so nothing cancels
        const int divisor = i % 2 ? 999983 : 1000033;
        value = length.Scale(value, multiplier, divisor);
        exact = exact * multiplier / divisor;
    }
    EXPECT_NEAR(value, exact, kSteps);
}

// A form made in code with one child, its window shown on the headless screen.
class FormDensityTest : public ::testing::Test {
protected:
    FormDensityTest()
    {
        form->SetBounds(201, 150, 300, 161);
        child->SetParent(form);
        child->SetBounds(24, 16, 81, 13);
        form->Show();
        app.Pump();
    }

    void SetDensity(int dpi)
    {
        backend::DesktopSettings settings;
        settings.DotsPerInch = dpi;
        app.Screen().ChangeSettings(settings);
        app.Pump();
    }

    RECT WindowRect() const
    {
        RECT r {};
        EXPECT_TRUE(GetWindowRect(form->WindowHandle(), &r));
        return r;
    }

    test::VclTestApp app;
    vcl::TForm* form = new vcl::TForm(&app.Application(), 0);
    vcl::TControl* child = new vcl::TControl(form);
};

// Moved by the window manager at another density, the window keeps the
// centre it was moved to, and its size still comes back whole.
TEST_F(FormDensityTest, AWindowMovedMeanwhileKeepsTheCentreItWasMovedTo)
{
    const RECT before = WindowRect();
    SetDensity(30);
    const RECT small = WindowRect();
    app.Screen().MoveFromOutside(app.Host().Native(form->WindowHandle()),
        { small.left + 101, small.top + 40, small.right - small.left, small.bottom - small.top });
    app.Pump();
    const RECT moved = WindowRect();
    ASSERT_EQ(moved.left, small.left + 101);

    SetDensity(96);
    const RECT after = WindowRect();
    EXPECT_NEAR(after.left + after.right, moved.left + moved.right, 2);
    EXPECT_NEAR(after.top + after.bottom, moved.top + moved.bottom, 2);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(child->Left(), 24);
    EXPECT_EQ(child->Top(), 16);
    EXPECT_EQ(child->Width(), 81);
    EXPECT_EQ(child->Height(), 13);
}

// A suggestion centred far from the window moves it there, as when the
// window goes to a screen of another density.
TEST_F(FormDensityTest, ASuggestionElsewhereMovesTheWindowThere)
{
    RECT suggested { 600, 400, 800, 520 }; // centred on (700, 460)
    SendMessageA(form->WindowHandle(), WM_DPICHANGED, WPARAM(144 | (144 << 16)), reinterpret_cast<LPARAM>(&suggested));
    app.Pump();
    EXPECT_EQ(form->PixelsPerInch(), 144);
    const RECT after = WindowRect();
    EXPECT_NEAR(after.left + after.right, 1400, 1);
    EXPECT_NEAR(after.top + after.bottom, 920, 1);
    EXPECT_GT(after.right - after.left, 300);
}

} // namespace
