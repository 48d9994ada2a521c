// SPDX-License-Identifier: MIT

#pragma once

namespace backend {
class Backend;
struct WindowSpec;
struct NativeEvent;
} // namespace backend
