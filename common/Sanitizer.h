// SPDX-License-Identifier: MIT

#pragma once

// NIMBO_ADDRESS_SANITIZER is defined in builds with AddressSanitizer. GCC
// marks such a build by __SANITIZE_ADDRESS__, Clang only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define NIMBO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIMBO_ADDRESS_SANITIZER 1
#endif
#endif
