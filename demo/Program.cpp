// SPDX-License-Identifier: MIT

#include "demo/Program.h"

#include "demo/Unit1.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"

#include <utility>

int ProgramMain()
{
    try {
        vcl::Application->Initialize();
#ifdef NIMBO_DEMO_THROW_AT_STARTUP
        // A test build: something that is not an exception of the library escapes start-up.
        throw 42;
#endif
        vcl::Application->CreateForm(Form1);
#ifdef NIMBO_DEMO_ERROR_WHEN_SHOWN
        // A test build: once the form is up, an error escapes an event
        // handler, and the running program shows it in its error box.
        vcl::Application->OnIdle = [shown = false](vcl::TObject*) mutable {
            if (!std::exchange(shown, true))
                throw vcl::Exception("Something went wrong while the form was shown.");
        };
#endif
        vcl::Application->Run();
    } catch (const vcl::Exception& error) {
        vcl::Application->ShowException(error);
    } catch (...) {
        // Anything else is shown the same way, as an exception with no message.
        try {
            throw vcl::Exception("");
        } catch (const vcl::Exception& error) {
            vcl::Application->ShowException(error);
        }
    }
    return 0;
}
