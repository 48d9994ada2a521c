// SPDX-License-Identifier: MIT

// The main function of every test program. Programs that draw text keep the
// faces they found in the user's cache folder and take them from there on
// the next start, so a test that draws text would otherwise go one way or
// the other depending on what ran before it. Each test program (and so each
// test as ctest runs them, one program a test) starts with an empty cache
// folder of its own instead: every font is looked up through fontconfig, and
// a test that wants a stored face writes its own store first.

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const test_support::TemporaryFolder cache("nimbo-test-cache");
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    return RUN_ALL_TESTS();
}
