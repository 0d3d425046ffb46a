// The scroll box and the scroll area through a real session against the test server: both made by
// their create codes through the component factory, controls created inside the box (under the
// form and under the box itself), ZR_SETSTYLE, the focus and the accessibility clients scrolling
// controls into view, the right-button release reported as ZR_MOUSEDOWN and ZR_SCROLLBOXRESET
// answered (decoded by the server's own codec), the area's content named by ZR_SCROLLAREASETFRAME
// (an unknown id first), its width fitting and its panning switched on by the server.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/registration.h"
#include "remote/controls/scrollbox.h"
#include "remote/entry/registration.h"
#include "remote/entry/multiget.h"
#include "remote/entry/tget.h"
#include "remote/utils/accessible.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/dialoghook.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_scrollbox_session_test {

namespace {

namespace f = ts::f;
namespace v = ts::v;
using namespace formsession;

constexpr uint16_t kBox = 220, kTop = 221, kFar = 222, kDate = 223, kField = 224, kCombo = 225, kPlain = 226;
constexpr uint16_t kArea = 230, kContent = 231, kMemo = 227, kDocked = 228;

std::vector<ts::Message> boxesForm() {
    return form({
        placed(
            wire::ZR_CREATESCROLLBOX, kBox, kForm, kForm, QRect(10, 10, 300, 150),
            {{kBox, wire::ZR_SETSTYLE, {f::Int(7)}}, {kBox, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}}),
        placed(wire::ZR_CREATEPUSHBUTTON, kTop, kForm, kBox, QRect(10, 10, 80, 24),
               {{kTop, wire::ZR_SETTEXT, {f::String("Topo")}}}),
        // made under the box itself: its hook is the box hook's child before it has a widget
        placed(wire::ZR_CREATEPUSHBUTTON, kFar, kBox, kBox, QRect(10, 600, 80, 24),
               {{kFar, wire::ZR_SETTEXT, {f::String("Longe")}}}),
        // a date field with its calendar button at the canvas's right edge
        placed(wire::ZR_CREATEGET, kDate, kForm, kBox, QRect(400, 40, 100, 24),
               {{kDate, wire::ZR_SETPICTURE, {f::String("")}},
                {kDate, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::D(45292))}}}),
        placed(wire::ZR_CREATEGET, kField, kForm, kBox, QRect(10, 800, 120, 24),
               {{kField, wire::ZR_SETPICTURE, {f::String("@! XXXXXX")}},
                {kField, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C("ABC   "))}}}),
        placed(wire::ZR_CREATECOMBOBOX, kCombo, kForm, kBox, QRect(10, 1000, 120, 24)),
        placed(wire::ZR_CREATEMULTIGET, kMemo, kForm, kBox, QRect(200, 600, 120, 60)),
        // a second box without bars or frame
        placed(wire::ZR_CREATESCROLLBOX, kPlain, kForm, kForm, QRect(320, 10, 100, 100),
               {{kPlain, wire::ZR_SETSTYLE, {f::Int(0)}}}),
        // aligned to the client: the align layout has the canvas fill the box
        placed(wire::ZR_CREATEPUSHBUTTON, kDocked, kForm, kPlain, QRect(0, 0, 30, 20),
               {{kDocked, wire::ZR_SETALIGN, {f::Int(5)}}}),
        placed(wire::ZR_CREATESCROLLAREA, kArea, kForm, kForm, QRect(10, 200, 200, 150),
               {{kArea, wire::ZR_SCROLLAREASETFRAME, {f::HandleC(999)}}}),
        placed(wire::ZR_CREATEPUSHBUTTON, kContent, kForm, kForm, QRect(0, 0, 600, 400)),
    });
}

// The server: a right-button report (ZR_MOUSEDOWN) of the box brings ZR_SCROLLBOXRESET, the area's
// real content and its panning; the reset's answer lets the report's answer go.
struct Server {
    Responder responder;
    std::atomic<bool> resetAnswered{false};
    ts::Server server{responder.script(boxesForm(), [this](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_MOUSEDOWN && m.objectId == kBox) {
            // a message the client answers ends its pack
            s.sendPack({{kArea, wire::ZR_SCROLLAREASETFRAME, {f::HandleC(kContent)}},
                        {kArea, wire::ZR_TSCROLLBOXSETTRACKING, {f::Boolean(true)}},
                        {kBox, wire::ZR_SCROLLBOXRESET, {}}});
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kBox && !resetAnswered) {
            resetAnswered = true;
            s.sendPack({{kBox, wire::ZR_RETURN, {}}});
            return true;
        }
        return answer(s, m, done);
    })};
    Server() { server.start(); }
};

struct Client {
    Server server;
    // before any control exists: the toolkit keeps the first interface it made for a widget
    bool accessible = (installAccessibleFactory(), true);
    SessionClient client{server.server.port()};
    TWindowHook* hook = nullptr;
    TScrollBox* box = nullptr;
    Client() {
        registerEntryHooks();
        registerControlHooks();
        QAccessible::setActive(false);
        qApp->setAutoSipEnabled(false);
        hook = activeForm(client, [&] {
            auto* h = hookOf<TScrollBoxHook>(client, kBox);
            return h && h->box() && hookOf<TControlHook>(client, kContent) && h->box()->isVisible();
        });
        if (hook) box = hookOf<TScrollBoxHook>(client, kBox)->box();
    }
    QWidget* widgetOf(uint16_t id) {
        auto* h = qobject_cast<TObjectHook*>(client.session->findObjectHook(id));
        return h ? h->widget() : nullptr;
    }
    // The control's bottom edge in the box's viewport.
    int bottomInView(QWidget* w) { return w->mapTo(box->viewport(), QPoint(0, w->height())).y(); }
};

TEST(ScrollBoxSession, ControlsGrowTheCanvasAndStyleDecidesTheBars) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    TScrollBox* box = c.box;
    for (uint16_t id : {kTop, kFar, kDate, kField, kCombo, kMemo}) {
        ASSERT_NE(c.widgetOf(id), nullptr) << id;
        EXPECT_EQ(c.widgetOf(id)->parentWidget(), box->container()) << id;
    }
    auto* date = qobject_cast<TGet*>(c.widgetOf(kDate));
    ASSERT_TRUE(date && date->buttonGet());
    EXPECT_EQ(date->scrollBox(), box);
    EXPECT_EQ(qobject_cast<TGet*>(c.widgetOf(kField))->scrollBox(), box);
    auto* memo = qobject_cast<TMultiGet*>(c.widgetOf(kMemo));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->scrollBox(), box);
    // the canvas covers every control: the lowest one, and the date's side button at its right edge
    QWidget* button = date->buttonGet();
    EXPECT_EQ(button->parentWidget(), box->container());
    EXPECT_EQ(button->geometry().left(), date->geometry().right() + 2);
    EXPECT_EQ(box->container()->width(), button->geometry().right() + 1);
    EXPECT_EQ(box->container()->height(), c.widgetOf(kCombo)->geometry().bottom() + 1);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_NE(box->frameStyle(), 0);
    // a wider field at the canvas's edge widens it by its side button too
    date->resize(date->width() + 20, date->height());
    EXPECT_EQ(box->container()->width(), date->x() + date->width() + button->width());
    // a control the server moves widens the canvas; one made smaller leaves it
    auto* topHook = qobject_cast<TObjectHook*>(c.client.session->findObjectHook(kTop));
    c.widgetOf(kTop)->move(700, 10);
    emit topHook->onSetBounds(topHook);
    EXPECT_EQ(box->container()->width(), 780);
    c.widgetOf(kTop)->resize(10, 10);
    EXPECT_EQ(box->container()->width(), 780);
    // style 0: no frame and no bars, whatever the canvas
    TScrollBox* plain = hookOf<TScrollBoxHook>(c.client, kPlain)->box();
    EXPECT_EQ(plain->frameStyle(), 0);
    EXPECT_EQ(plain->alignCode(), 132);
    EXPECT_EQ(plain->container()->size(), QSize(100, 100));
    EXPECT_EQ(plain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    auto* large = new QWidget(plain->container());
    large->setGeometry(0, 0, 900, 900);
    plain->fitControl(large);
    EXPECT_EQ(plain->container()->size(), QSize(900, 900));
    EXPECT_EQ(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(plain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    closeForm(c.hook, c.client, c.server.server);
}

TEST(ScrollBoxSession, FocusBringsControlsIntoView) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    QWidget* top = c.widgetOf(kTop);
    QWidget* far = c.widgetOf(kFar);
    ASSERT_TRUE(focusOn(top, c.hook));
    ASSERT_EQ(c.box->verticalScrollBar()->value(), 0);
    // Tab to a button below the visible part: in view with 50 pixels below it
    QTest::keyClick(top, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return far->hasFocus() && c.hook->blockCount() == 0; }));
    EXPECT_EQ(c.bottomInView(far) + 50, c.box->viewport()->height());
    // an edit field asks its box when it takes the focus: margins as large as the field
    QWidget* field = c.widgetOf(kField);
    ASSERT_TRUE(focusOn(field, c.hook));
    EXPECT_GT(c.box->verticalScrollBar()->value(), 0);
    EXPECT_GE(field->mapTo(c.box->viewport(), QPoint(0, 0)).y(), 0);
    EXPECT_LE(c.bottomInView(field), c.box->viewport()->height());
    closeForm(c.hook, c.client, c.server.server);
}

// Accessibility clients asking for a control's rectangle: the box shows it only in the
// accessibility mode, with margins as large as the control.
TEST(ScrollBoxSession, AccessibleRectangleScrollsOnlyInAccessibilityMode) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    for (uint16_t id : {kFar, kField, kCombo}) {
        QWidget* w = c.widgetOf(id);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << id;
        for (bool mode : {false, true}) {
            qApp->setAutoSipEnabled(mode);
            c.box->verticalScrollBar()->setValue(0);
            (void)a->rect();
            if (!mode) {
                EXPECT_EQ(c.box->verticalScrollBar()->value(), 0) << id;
                continue;
            }
            EXPECT_GT(c.box->verticalScrollBar()->value(), 0) << id;
            EXPECT_GE(w->mapTo(c.box->viewport(), QPoint(0, 0)).y(), 0) << id;
            EXPECT_LE(c.bottomInView(w), c.box->viewport()->height()) << id;
            // a button shows with margins as large as itself (a line edit shows its text cursor)
            if (id == kFar) EXPECT_EQ(c.bottomInView(w) + w->height(), c.box->viewport()->height());
        }
    }
    qApp->setAutoSipEnabled(false);
    closeForm(c.hook, c.client, c.server.server);
}

TEST(ScrollBoxSession, RightReleaseResetAndTheScrollArea) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    TScrollArea* area = hookOf<TScrollAreaHook>(c.client, kArea)->area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->frameStyle(), 0);
    EXPECT_EQ(area->widget(), nullptr);  // id 999 has no hook
    c.box->verticalScrollBar()->setValue(200);
    c.box->horizontalScrollBar()->setValue(30);
    // the right-button release goes out with its place in the box; the server resets the box
    // and names the area's content before it answers
    const QPoint at(15, 12);
    const QPoint inBox = c.box->mapFromGlobal(c.box->container()->mapToGlobal(at));
    QTest::mouseRelease(c.box->container(), Qt::RightButton, {}, at);
    QPointer<TWindowHook> form = c.hook;
    if (!pumpUntil([&] { return !form || (c.server.resetAnswered && area->widget() && form->blockCount() == 0); }) || !form)
    {
        std::string shown;
        for (const auto& b : c.client.boxes.boxes) shown += b.text.toStdString() + "\n";
        FAIL() << shown << c.server.server.wait(1s).text();
    }
    const Transcript& t = c.server.responder.transcript;
    const int report = t.find(wire::ZR_MOUSEDOWN, kBox);
    ASSERT_GE(report, 0);
    EXPECT_EQ(t.fields(report, "Int Int"), (std::vector<ts::Field>{f::Int(inBox.x()), f::Int(inBox.y())}));
    const int reset = t.find(wire::ZR_RETURN, kBox);
    ASSERT_GT(reset, report);
    EXPECT_TRUE(t.fields(reset, "").empty());  // the answer has no fields
    EXPECT_EQ(c.box->verticalScrollBar()->value(), 0);
    EXPECT_EQ(c.box->horizontalScrollBar()->value(), 0);
    // the content, wider than the area, keeps its width; made narrow it becomes as wide as the area
    // less the vertical bar and a pixel while that bar shows
    QWidget* content = c.widgetOf(kContent);
    EXPECT_EQ(area->widget(), content);
    ASSERT_TRUE(pumpUntil([&] { return area->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(content->width(), 600);
    content->resize(50, content->height());
    EXPECT_EQ(content->width(), 200 - area->verticalScrollBar()->width() - 1);
    content->resize(600, content->height());
    // panning, switched on by the server
    ASSERT_TRUE(area->isTracking());
    area->horizontalScrollBar()->setValue(100);
    area->verticalScrollBar()->setValue(100);
    auto mouse = [&](QEvent::Type type, QPointF global) {
        QMouseEvent e(type, QPointF(5, 5), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &e);
    };
    mouse(QEvent::MouseButtonPress, QPointF(500, 300));
    mouse(QEvent::MouseMove, QPointF(520, 290));
    EXPECT_EQ(area->horizontalScrollBar()->value(), 80);
    EXPECT_EQ(area->verticalScrollBar()->value(), 110);
    mouse(QEvent::MouseButtonRelease, QPointF(520, 290));
    EXPECT_FALSE(area->isPanning());
    closeForm(c.hook, c.client, c.server.server);
}

// The demonstration's second form: a scroll box of more edit fields than fit.
TEST(ScrollBoxSession, DemoSecondFormScrollsItsFields) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    QPointer<TWindowHook> main = activeForm(client, [] { return true; });  // null once the session ended
    ASSERT_TRUE(main) << server.wait(1s).text();
    main->executeAction(ts::demo::kMenuScroll);
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* h = hookOf<TScrollBoxHook>(client, ts::demo::kScrollBox);
            return client.ended() || (h && h->box() && h->box()->isVisible() &&
                                      h->box()->container()->findChildren<TGet*>().size() == ts::demo::kScrollFields);
        },
        kClientLimit) && !client.ended())
        << server.wait(1s).text();
    QPointer<TScrollBox> box = hookOf<TScrollBoxHook>(client, ts::demo::kScrollBox)->box();
    EXPECT_GT(box->container()->height(), box->viewport()->height());
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // a field the focus reaches is scrolled into view
    auto* lastHook = hookOf<TControlHook>(client, ts::demo::kScrollFirstField + ts::demo::kScrollFields - 1);
    ASSERT_NE(lastHook, nullptr);
    auto* last = qobject_cast<TGet*>(lastHook->widget());
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(pumpUntil([&] { return !box || box->verticalScrollBar()->value() > 0; }, kClientLimit) && box);
    // the dialog's close request ends it; the main form ends the session as before
    QPointer<TModalDialogHook> dialog = hookOf<TModalDialogHook>(client, ts::demo::kScrollForm);
    ASSERT_TRUE(dialog);
    dialog->dialog()->activateWindow();
    ASSERT_TRUE(settled(dialog));
    dialog->dialog()->close();
    ASSERT_TRUE(pumpUntil([&] { return !hookOf<TModalDialogHook>(client, ts::demo::kScrollForm); }, kClientLimit) &&
                !client.ended())
        << server.wait(1s).text();
    closeForm(main, client, server);
}

}  // namespace

}  // namespace controls_scrollbox_session_test
