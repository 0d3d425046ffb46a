// The meter on a hook in hand: total and position clamped, the bar's range and value, fast mode's
// fill rectangle (checked on a grab), fast mode off and on again, no total drawing the outline
// only, and ZR_SETPROPERTY consumed.
#include "statustest.h"

#include "remote/controls/meter.h"
#include "remote/messages/all_messages.h"

#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void total(TObjectHook* h, int value) {
    MESSAGE_ZR_SETMETERTOTAL m(h->objectId());
    m.total = value;
    h->ExecMessage(&m);
}
void position(TObjectHook* h, int value) {
    MESSAGE_ZR_SETMETERPOSITION m(h->objectId());
    m.position = value;
    h->ExecMessage(&m);
}
void fast(TObjectHook* h, bool on) {
    MESSAGE_ZR_TMETERFASTMODE m(h->objectId());
    m.fast = on;
    h->ExecMessage(&m);
}

struct MeterHost : HookHost {
    TMeterHook* hook = make<TMeterHook>(2);
    TMeter* meter = hook->meter();
    MeterHost() {
        hook->setBounds(10, 10, 202, 20, false);
        window.show();
    }
};

TEST(Meter, TotalAndPositionAreClamped) {
    MeterHost h;
    EXPECT_FALSE(h.hook->takesFocus());
    EXPECT_FALSE(h.meter->progressBar()->isTextVisible());
    struct Case {
        int total, position;
        int max, value;
    } cases[] = {{100000, 70000, 65535, 65535}, {100, -5, 100, 0}, {100, 50, 100, 50}, {-3, 10, 0, -1}};  // a negative total collapses the range
    for (const Case& c : cases) {
        total(h.hook, c.total);
        position(h.hook, c.position);
        EXPECT_EQ(h.meter->progressBar()->maximum(), c.max) << c.total;
        if (c.value >= 0) EXPECT_EQ(h.meter->progressBar()->value(), c.value) << c.total << " " << c.position;
    }
}

TEST(Meter, FastModeFillsOneRectangle) {
    MeterHost h;
    fast(h.hook, true);
    EXPECT_TRUE(h.meter->progressBar()->isHidden());
    total(h.hook, 100);
    position(h.hook, 50);
    EXPECT_EQ(h.meter->fillRect(), QRectF(1.0, 1.0, 100.0, 18.0));
    const QImage image = h.meter->grab().toImage();
    const QColor fill = h.meter->palette().color(QPalette::Highlight);
    EXPECT_EQ(h.meter->fillColor(), fill);
    EXPECT_EQ(image.pixelColor(1, 10), fill);
    EXPECT_EQ(image.pixelColor(100, 10), fill);
    EXPECT_NE(image.pixelColor(102, 10), fill);
    EXPECT_NE(image.pixelColor(0, 10), fill);  // the outline
    // a size change reaches the fill at the next paint
    h.hook->setBounds(10, 10, 102, 20, false);
    (void)h.meter->grab();
    EXPECT_EQ(h.meter->fillRect(), QRectF(1.0, 1.0, 50.0, 18.0));
}

TEST(Meter, FastModeWithoutUsableTotalDrawsTheOutlineOnly) {
    for (int t : {-1, 0, -20}) {
        MeterHost h;
        fast(h.hook, true);
        if (t != -1) total(h.hook, t);
        position(h.hook, 30);
        const QImage image = h.meter->grab().toImage();
        const QColor fill = h.meter->palette().color(QPalette::Highlight);
        for (int x = 1; x < 200; x += 7) EXPECT_NE(image.pixelColor(x, 10), fill) << t << " at " << x;
    }
}

TEST(Meter, FastModeOffBringsTheBarBack) {
    MeterHost h;
    total(h.hook, 100);
    fast(h.hook, true);
    total(h.hook, 200);     // reaches the bar only with the next total outside fast mode
    position(h.hook, 150);  // reaches the bar at the next paint
    fast(h.hook, false);
    EXPECT_TRUE(h.meter->progressBar()->isVisible());
    EXPECT_EQ(h.meter->progressBar()->size(), QSize(202, 20));
    EXPECT_EQ(h.meter->progressBar()->maximum(), 100);
    total(h.hook, 200);
    (void)h.meter->grab();  // a paint
    EXPECT_EQ(h.meter->progressBar()->maximum(), 200);
    EXPECT_EQ(h.meter->progressBar()->value(), 150);
    // and on again
    fast(h.hook, true);
    EXPECT_TRUE(h.meter->progressBar()->isHidden());
    position(h.hook, 100);
    EXPECT_EQ(h.meter->fillRect().width(), 100.0);
}

// Painted on the screen (the window's own paint, not a grab): the bar shows the stored position
// without being repainted from inside the meter's paint, which the toolkit refuses with a warning
// that fails the test. Before any position (the bar has no value yet), and after a position given
// in fast mode.
TEST(Meter, ThePaintOnTheScreenRepaintsNothingFromInside) {
    MeterHost h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
    auto painted = [&] {
        h.window.update();
        waitFor([] { return false; }, 100);  // the window's paint, through the event loop
    };
    painted();
    EXPECT_EQ(h.meter->position(), 0);
    fast(h.hook, true);
    position(h.hook, 60);
    painted();
    fast(h.hook, false);
    painted();
    EXPECT_EQ(h.meter->progressBar()->value(), 60);
    position(h.hook, 70);
    painted();
    EXPECT_EQ(h.meter->progressBar()->value(), 70);
}

TEST(Meter, SetPropertyIsConsumed) {
    MeterHost h;
    total(h.hook, 100);
    position(h.hook, 40);
    const QImage before = h.meter->grab().toImage();
    MESSAGE_ZR_SETPROPERTY m(2);
    m.property = "Color";
    h.hook->ExecMessage(&m);
    EXPECT_EQ(h.meter->grab().toImage(), before);
    EXPECT_EQ(h.meter->progressBar()->value(), 40);
}

}  // namespace
