// SPDX-License-Identifier: MIT

#include "demo/Program.h"
#include "platform/backend/x11/X11Backend.h"
#include "vcl/Application.h"

#include <cstdio>
#include <exception>
#include <memory>

int main()
{
    // Without a display there is nowhere to show anything, not even an
    // error box: say so on the terminal and fail.
    try {
        vcl::InstallBackend(backend::CreateX11Backend());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nimbo-demo: %s\n", error.what());
        return 1;
    }
    int result = 0;
    {
        vcl::TApplication application(nullptr);
        result = ProgramMain();
    }
    vcl::UninstallBackend();
    return result;
}
