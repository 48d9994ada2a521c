// SPDX-License-Identifier: MIT

#include "platform/win32/Platform.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Exceptions.h"
#include "vcl/Form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A main form made in code, as the application's CreateForm makes one.
class TPlainForm : public vcl::TForm {
public:
    explicit TPlainForm(vcl::TComponent* owner)
        : vcl::TForm(owner, 0)
    {
        SetBounds(100, 100, 200, 120);
    }
};

bool BoxShown(backend::HeadlessBackend& screen)
{
    for (const auto& window : screen.Windows()) {
        if (window.Visible && window.ClassName == "NimboMessageBox")
            return true;
    }
    return false;
}

struct EndCase {
    const char* name;
    // An error escapes the first idle time, so its box is up when the request comes.
    bool errorShown;
    std::vector<std::string> events;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApplicationEnd : public ::testing::TestWithParam<EndCase> { };

// A request to end the program (a signal on a real backend) reaches the main
// form as its close button would, so its handlers run and the loop ends.
TEST_P(ApplicationEnd, ClosesTheMainFormAsItsCloseButtonWouldAndRunReturns)
{
    test::VclTestApp app;
    vcl::TApplication& application = app.Application();
    TPlainForm* form = nullptr;
    application.CreateForm(form);
    ASSERT_TRUE(form);
    std::vector<std::string> events;
    form->OnCloseQuery = [&](vcl::TObject*, bool&) {
        events.push_back(BoxShown(app.Screen()) ? "close query, box up" : "close query");
    };
    form->OnClose = [&](vcl::TObject*, vcl::TCloseAction&) { events.push_back("close"); };

    if (GetParam().errorShown) {
        application.OnIdle = [thrown = false](vcl::TObject*) mutable {
            if (!std::exchange(thrown, true))
                throw vcl::Exception("failed while shown");
        };
        // The box's loop waits for input: the request comes then.
        app.Screen().SetIdleHandler([&, asked = false]() mutable {
            if (asked || !BoxShown(app.Screen()))
                return;
            asked = true;
            events.push_back("box up");
            app.Screen().RequestEnd();
        });
    } else {
        app.Screen().RequestEnd();
    }
    // Without the request handled, the loop would wait for input that never
    // comes, and the headless backend would fail the wait.
    application.Run();
    app.Screen().SetIdleHandler(nullptr);

    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(events, GetParam().events);
    EXPECT_FALSE(BoxShown(app.Screen()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationEnd,
    ::testing::Values(EndCase { "FormShown", false, { "close query", "close" } },
        EndCase { "ErrorBoxUp", true, { "box up", "close query", "close" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A form's OnCreate runs once, when CreateForm has made the form and read
// its description, before the application takes it as its main form; an
// error in it is the application's to show, and the form is still made.
class TCreatedForm : public TPlainForm {
public:
    explicit TCreatedForm(vcl::TComponent* owner)
        : TPlainForm(owner)
    {
        OnCreate = [this](vcl::TObject* sender) {
            Calls.push_back(sender == this && vcl::Application && !vcl::Application->MainForm() ? "create, not yet main"
                                                                                                : "create");
            if (Abort)
                throw vcl::EAbort();
        };
    }
    static inline bool Abort = false;
    std::vector<std::string> Calls;
};

TEST(ApplicationCreateForm, FiresOnCreateOnceBeforeTheFormBecomesTheMainForm)
{
    for (const bool abort : { false, true }) {
        SCOPED_TRACE(abort ? "OnCreate stops with EAbort" : "OnCreate returns");
        test::VclTestApp app;
        TCreatedForm::Abort = abort;
        TCreatedForm* form = nullptr;
        app.Application().CreateForm(form);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Calls, std::vector<std::string> { "create, not yet main" });
        EXPECT_EQ(app.Application().MainForm(), form);
        EXPECT_FALSE(BoxShown(app.Screen()));
    }
    TCreatedForm::Abort = false;
}

} // namespace
