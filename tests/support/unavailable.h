#pragma once
// What a test does when this machine lacks something it needs (a real peer that is not
// installed or cannot start, a locale, a raised descriptor limit): on a developer's machine it
// skips with the reason; under CI (CI=true) it fails with the same reason, so that a machine
// without the peer can never report a green run that did not test anything. The reason should
// carry the peer's own output.
//
// This is the only place in the tests that skips: every other test code calls the macro.
#include "tests/support/ci.h"

#include <gtest/gtest.h>

// Ends the test (it must be called from the test body or a fixture's SetUp, like GTEST_SKIP).
#define LF_UNAVAILABLE(reason)                                                               \
    do {                                                                                     \
        if (::lftest::underCI()) GTEST_FAIL() << "needed under CI: " << reason;             \
        else GTEST_SKIP() << reason;                                                         \
    } while (0)
