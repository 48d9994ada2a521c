// SPDX-License-Identifier: MIT

// A program written against the installed library, as any other project would
// write one: it includes the public headers and links NimboCheck::controls and
// the backends, nothing else.
//
//   check-example PREFERENCES.dfm           check what the controls do, headless
//   check-example --show PREFERENCES.dfm    show the same forms on the display
//
// It makes one form in code with two check controls and reads a second form
// from the stored form named on the command line (text or binary). By default
// it then clicks every control once on the headless backend (an in-memory
// screen with input made up by the program), so that it runs without a
// display and can see what happened; it prints what it finds and ends with 1
// when anything is not as expected. With --show the forms open on the X
// display for a person to try, until the first one is closed. Bad usage ends
// with 2.

#include "controls/NimboCheck.h"
#include "forms/FormParser.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/win32/User.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/Reader.h"

#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using Nimbocheck::TNimboCheck;

// The form made in code: two check controls, one off and one on at first.
class TCodeForm final : public vcl::TForm {
public:
    explicit TCodeForm(vcl::TComponent* owner)
        : TForm(owner, 0)
    {
        SetCaption("Made in code");
        SetBounds(0, 0, 240, 90);
        for (std::size_t i = 0; i < Checks.size(); ++i) {
            auto* check = new TNimboCheck(this);
            check->SetName("Check" + std::to_string(i + 1));
            check->SetParent(this);
            check->SetBounds(16, 16 + int(i) * 24, 120, 13);
            check->SetCaption(i == 0 ? "Off at first" : "On at first");
            check->SetChecked(i == 1);
            check->SetOnClick([this, i](vcl::TObject*) { ++Clicks[i]; });
            Checks[i] = check;
        }
    }

    void SetSkin(const vcl::TBitmap* strip)
    {
        for (TNimboCheck* check : Checks)
            check->SetImages(strip);
    }

    std::array<TNimboCheck*, 2> Checks {};
    std::array<int, 2> Clicks {};
};

// Reads a stored form (text or binary) from a file into a new, empty form.
vcl::TForm* ReadForm(vcl::TComponent* owner, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const forms::StoredObject stored = forms::ParseForm(std::as_bytes(std::span(bytes)));
    auto* form = new vcl::TForm(owner, 0);
    vcl::TReader(*form).ReadRoot(stored);
    return form;
}

TNimboCheck* CheckNamed(vcl::TForm* form, const char* name)
{
    return dynamic_cast<TNimboCheck*>(form->FindComponent(name));
}

// Both forms, the one made in code first, so that it is the main form.
struct Forms {
    TCodeForm* Code = nullptr;
    vcl::TForm* Stored = nullptr;
};

Forms MakeForms(const std::string& path)
{
    Forms forms;
    vcl::Application->CreateForm(forms.Code);
    forms.Stored = ReadForm(vcl::Application, path);
    // The controls made in code borrow the stored form's skin strip.
    if (TNimboCheck* sounds = CheckNamed(forms.Stored, "Sounds"))
        forms.Code->SetSkin(sounds->Images());
    return forms;
}

// ---- The checks, on the headless backend ----

int gFailures = 0;

void Expect(bool condition, const std::string& what)
{
    std::printf("%s %s\n", condition ? "ok:  " : "FAIL:", what.c_str());
    if (!condition)
        ++gFailures;
}

// The program's own input: a click in the middle of a control's glyph, where a
// user would click, then every message that it causes.
class Screen {
public:
    explicit Screen(backend::HeadlessBackend& backend)
        : FBackend(backend)
    {
    }

    void Click(TNimboCheck* check)
    {
        FBackend.Click(GlyphCentre(check));
        Settle();
    }

    // The glyph's pixels on the composed screen, to see that it was painted anew.
    std::vector<gfx::Color> Glyph(TNimboCheck* check)
    {
        Settle();
        const gfx::Bitmap screen = FBackend.Screen();
        const gfx::Point centre = GlyphCentre(check);
        std::vector<gfx::Color> pixels;
        for (int y = centre.Y - 6; y <= centre.Y + 6; ++y)
            for (int x = centre.X - 6; x <= centre.X + 6; ++x)
                pixels.push_back(screen.Pixel(x, y));
        return pixels;
    }

private:
    static gfx::Point GlyphCentre(TNimboCheck* check)
    {
        POINT point { 6, check->Height() / 2 };
        ClientToScreen(check->Handle(), &point);
        return { point.x, point.y };
    }

    void Settle()
    {
        vcl::Application->ProcessMessages();
        vcl::Application->DoMouseIdle();
        vcl::Application->ProcessMessages();
    }

    backend::HeadlessBackend& FBackend;
};

void CheckFormMadeInCode(Screen& screen, TCodeForm* form)
{
    form->Show();
    for (std::size_t i = 0; i < form->Checks.size(); ++i) {
        TNimboCheck* check = form->Checks[i];
        const bool before = check->Checked();
        const std::vector<gfx::Color> glyphBefore = screen.Glyph(check);
        screen.Click(check);
        Expect(check->Checked() == !before,
            "in code: " + check->Name() + " toggled on a click, " + (before ? "on -> off" : "off -> on"));
        Expect(form->Clicks[i] == 1, "in code: " + check->Name() + "'s OnClick ran once");
        Expect(screen.Glyph(check) != glyphBefore, "in code: " + check->Name() + "'s glyph was painted anew");
    }
}

void CheckStoredForm(Screen& screen, vcl::TForm* form)
{
    TNimboCheck* sounds = CheckNamed(form, "Sounds");
    TNimboCheck* music = CheckNamed(form, "Music");
    Expect(sounds && music, "stored form: holds the check controls Sounds and Music");
    if (!sounds || !music)
        return;
    Expect(form->Caption() == "Preferences", "stored form: caption '" + form->Caption() + "'");
    Expect(sounds->Caption() == "Play sounds" && music->Caption() == "Play music",
        "stored form: captions '" + sounds->Caption() + "' and '" + music->Caption() + "'");
    Expect(sounds->Checked() && !music->Checked(), "stored form: Sounds is checked, Music is not");
    Expect(sounds->Left() == 16 && sounds->Top() == 16 && music->Top() == 36 && music->Width() == 120,
        "stored form: positions and sizes as stored");
    Expect(sounds->Images()->Width() == 13 && sounds->Images()->Height() == 6 * 13,
        "stored form: Sounds' skin strip holds six frames of 13 x 13 pixels");
    Expect(music->Prototype() == sounds, "stored form: Music draws with Sounds' strip (Prototype)");

    form->Show();
    screen.Click(music);
    Expect(music->Checked(), "stored form: Music toggled on a click, off -> on");
    screen.Click(sounds);
    Expect(!sounds->Checked(), "stored form: Sounds toggled on a click, on -> off");
}

int RunChecks(const std::string& path)
{
    auto headless = std::make_unique<backend::HeadlessBackend>();
    Screen screen(*headless);
    vcl::InstallBackend(std::move(headless));
    try {
        vcl::TApplication application(nullptr);
        const Forms forms = MakeForms(path);
        CheckFormMadeInCode(screen, forms.Code);
        CheckStoredForm(screen, forms.Stored);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "check-example: %s\n", error.what());
        ++gFailures;
    }
    vcl::UninstallBackend();
    std::printf("%s\n", gFailures == 0 ? "every check passed" : "some checks failed");
    return gFailures == 0 ? 0 : 1;
}

// ---- The same forms on the display ----

int Show(const std::string& path)
{
    try {
        vcl::InstallBackend(backend::CreateX11Backend());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "check-example: %s\n", error.what());
        return 1;
    }
    int result = 0;
    try {
        vcl::TApplication application(nullptr);
        const Forms forms = MakeForms(path);
        forms.Stored->Show();
        application.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "check-example: %s\n", error.what());
        result = 1;
    }
    vcl::UninstallBackend();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] != "--show")
        return RunChecks(arguments[0]);
    if (arguments.size() == 2 && arguments[0] == "--show")
        return Show(arguments[1]);
    std::fprintf(stderr, "usage: check-example [--show] PREFERENCES.dfm\n");
    return 2;
}
