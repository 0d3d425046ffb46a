// TViewHold: an item view that the server fills while it shows holds the layout of its adds (no pass
// of the event loop lays its rows out, its painting is off) until the adds pause, the person acts on
// it, it is resized or hidden, or its owner settles it; a picture taken meanwhile lays it out first.
#include "remote/utils/viewhold.h"

#include "tests/support/qtpump.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers have the same names.
namespace remote_utils_viewhold_test {

namespace {

QApplication& app() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "test_remote_utils";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A shown list that counts its layouts of all its rows and holds the adds made through it.
struct List : QListWidget {
    int layouts = 0, settlings = 0;
    TViewHold hold{this, [this] { ++settlings; }};
    List() {
        hold.watch();
        resize(200, 200);
        for (int i = 0; i < 3; ++i) addItem(QString("Linha %1").arg(i));
        show();
        QCoreApplication::processEvents();
    }
    void doItemsLayout() override {
        ++layouts;
        QListWidget::doItemsLayout();
    }
    // A pack of the server's adds.
    void addPack(int rows) {
        for (int i = 0; i < rows; ++i) {
            hold.noteAdd();
            addItem(QString("Linha %1").arg(count()));
            hold.keepPosted();
        }
    }
};

// What settles a held run at once: the event, sent to the list's part.
struct Settler {
    std::string name;
    std::function<void(List&)> send;
};

void PrintTo(const Settler& s, std::ostream* out) { *out << s.name; }

void sendTo(QWidget* w, QEvent&& e) { QCoreApplication::sendEvent(w, &e); }

const Settler kSettlers[] = {
    {"PressOnARow",
     [](List& l) {
         sendTo(l.viewport(), QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), l.viewport()->mapToGlobal(QPointF(10, 10)),
                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
     }},
    {"PressOnTheScrollBar",
     [](List& l) {
         QScrollBar* bar = l.verticalScrollBar();
         sendTo(bar, QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
     }},
    {"Wheel",
     [](List& l) {
         sendTo(l.viewport(), QWheelEvent(QPointF(10, 10), l.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
     }},
    {"Key", [](List& l) { sendTo(&l, QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier)); }},
    {"ContextMenu", [](List& l) { sendTo(l.viewport(), QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), l.viewport()->mapToGlobal(QPoint(10, 10)))); }},
    {"Resize", [](List& l) { l.resize(220, 200); }},
    {"Hide", [](List& l) { l.hide(); }},
    {"Owner", [](List& l) { l.hold.settle(); }},
};

class HeldViewSettles : public testing::TestWithParam<Settler> {};

}  // namespace

// Packs of adds to a shown list: no pass of the event loop lays the rows out and the list is not
// painted, while its rows are the model's at once; the adds pausing settle it once (laid out, the
// owner's work, painted).
TEST(HeldView, AddsWaitForTheirPauseAndSettleOnce) {
    app();
    List l;
    const int before = l.layouts;
    for (int pack = 0; pack < 3; ++pack) {
        l.addPack(50);
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(l.hold.held());
    EXPECT_EQ(l.layouts, before);
    EXPECT_FALSE(l.updatesEnabled());
    EXPECT_EQ(l.count(), 153);
    ASSERT_TRUE(pumpUntil([&] { return !l.hold.held(); }));
    EXPECT_EQ(l.layouts, before + 1);
    EXPECT_EQ(l.settlings, 1);
    EXPECT_TRUE(l.updatesEnabled());
    const int range = l.verticalScrollBar()->maximum();
    l.doItemsLayout();
    EXPECT_EQ(l.verticalScrollBar()->maximum(), range);
    // Adds to a hidden list hold nothing.
    l.hide();
    l.addPack(5);
    EXPECT_FALSE(l.hold.held());
}

// A picture of the list taken while it holds its adds is laid out first (the view's own rule for
// what reads its rows' places), and the run stays held.
TEST(HeldView, APictureTakenWhileHeldLaysTheRowsOutFirst) {
    app();
    List l;
    l.addPack(50);
    const int before = l.layouts;
    const QPixmap picture = l.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(l.layouts, before + 1);
    EXPECT_TRUE(l.hold.held());
    l.hold.settle();
    EXPECT_EQ(l.layouts, before + 1);  // nothing was left to lay out
}

// The person's input on the list, its rows or its scroll bar, a resize, a hide and the owner settle
// a held run at once: laid out, the owner's work done, painting on.
TEST_P(HeldViewSettles, AtOnce) {
    app();
    List l;
    l.addPack(50);
    ASSERT_TRUE(l.hold.held());
    const int before = l.layouts;
    GetParam().send(l);
    EXPECT_FALSE(l.hold.held());
    EXPECT_GE(l.layouts, before + 1);
    EXPECT_EQ(l.settlings, 1);
    EXPECT_TRUE(l.updatesEnabled());
}

INSTANTIATE_TEST_SUITE_P(Events, HeldViewSettles, testing::ValuesIn(kSettlers),
                         [](const testing::TestParamInfo<Settler>& info) { return info.param.name; });

}  // namespace remote_utils_viewhold_test
