#include "demo/Program.h"

#include "demo/Unit1.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"

int ProgramMain()
{
    try {
        vcl::Application->Initialize();
#ifdef NIMBO_DEMO_THROW_AT_STARTUP
        // A test build: something that is not an exception of the library escapes start-up.
        throw 42;
#endif
        vcl::Application->CreateForm(Form1);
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
