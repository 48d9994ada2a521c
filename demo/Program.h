// SPDX-License-Identifier: MIT

#pragma once

// The program's entry point proper: creates the demo form, runs the message
// loop, shows whatever escapes, and returns 0 on every path. The application
// object and the window system must be set up before.
int ProgramMain();
