// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"

#include <memory>

namespace backend {

// Choices a program normally leaves to the backend; benchmarks and tests pin
// them to measure or check one path.
struct X11Options {
    enum class Transfer {
        Automatic, // MIT-SHM when the server can attach our segments, else plain requests
        PlainRequests, // always send the pixels inside the request
    };
    enum class OverlayBlend {
        Automatic, // the compositor when one runs, else software blending
        Compositor, // an ARGB window, even when nothing composites it
        Software, // blend over a captured background ourselves
    };

    Transfer Pixels = Transfer::Automatic;
    OverlayBlend Overlays = OverlayBlend::Automatic;
};

// Real windows on the X server named by DISPLAY. Throws BackendError when no
// display can be opened or its default visual cannot show our pixels.
std::unique_ptr<Backend> CreateX11Backend();
std::unique_ptr<Backend> CreateX11Backend(const X11Options& options);

// Waits until the X server has handled every request the backend sent so
// far: one round trip. Tests and benchmarks use it to know that what they
// asked for has taken effect; programs never need it. Does nothing for
// another kind of backend.
void X11RoundTrip(Backend& backend);

// Whether a compositing manager runs on the display named by DISPLAY; false
// when no display can be opened. Tests use it to know which overlay path a
// new window will take.
bool X11CompositorRunning();

} // namespace backend
