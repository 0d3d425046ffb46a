#pragma once
// A suite of tests of real input that share one private desktop (Xvfb with jwm, no session bus,
// xdotool running while the event loop takes the events in): made before the suite's first test,
// ended after its last. A desktop that did not start makes every test of the suite unavailable.
// `Suite` is the fixture itself, so that each suite has a desktop of its own.

#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

template <class Suite, class Param>
class OnASharedDesktop : public ::testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() { desktop = new Desktop({.bus = DesktopOptions::Bus::None, .pumped = true}); }
    static void TearDownTestSuite() {
        delete desktop;
        desktop = nullptr;
    }
    void SetUp() override {
        if (!desktop->failure.empty()) LF_UNAVAILABLE(desktop->failure);
    }
    static inline Desktop* desktop = nullptr;
};
