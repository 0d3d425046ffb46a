// The paint panel through real sessions against the test server: made by ZR_CREATEPAINTPANEL
// through the component factory, named by a scroll area as its content, filled with shape records,
// its press, drop, right-press and double-click reports decoded by the server's own codec, and the
// server's messages answering them (some naming shapes that do not exist). Then the demonstration's
// paint board: a piece dragged into another column, placed there by the demo server.
#include "demosession.h"
#include "formsession.h"

#include "lib_base/clientutils.h"
#include "remote/controls/paintpanel.h"
#include "remote/controls/registration.h"
#include "remote/controls/scrollbox.h"
#include "remote/entry/registration.h"
#include "remote/windows/dialoghook.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_paintpanel_session_test {

namespace {

namespace f = ts::f;
using namespace formsession;

constexpr uint16_t kArea = 410, kPanel = 411;
const char* const kPngName = "lf_paintpanel_session.png";

ts::Message shape(const std::string& record) { return {kPanel, wire::ZR_PPADDSHAPE, {f::String(record)}}; }

std::vector<ts::Message> panelForm() {
    auto placed = [](uint16_t code, uint16_t id, QRect r, std::vector<ts::Message> setup) {
        std::vector<ts::Message> m{{1, code, {f::HandleC(id), f::HandleC(kForm)}},
                                   {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                                   {id,
                                    wire::ZR_SETBOUNDS,
                                    {f::Boolean(false), f::Coords(r.x()), f::Coords(r.y()),
                                     f::Coords(r.width()), f::Coords(r.height())}}};
        m.insert(m.end(), setup.begin(), setup.end());
        m.push_back({id, wire::ZR_SHOW, {}});
        return m;
    };
    return form({
        placed(wire::ZR_CREATESCROLLAREA, kArea, QRect(10, 10, 300, 200), {}),
        placed(
            wire::ZR_CREATEPAINTPANEL, kPanel, QRect(0, 0, 600, 400),
            {shape("ID=10;TYPE=1;LEFT=0;TOP=0;WIDTH=150;HEIGHT=150;IS-CONTAINER=1;"),
             shape("ID=20;TYPE=1;LEFT=200;TOP=0;WIDTH=150;HEIGHT=150;IS-CONTAINER=1;"),
             shape("ID=1;TYPE=1;LEFT=10;TOP=10;WIDTH=40;HEIGHT=40;CAN-MOVE=1;PEN-WIDTH=1;PEN-COLOR=#000000;"),
             shape("ID=1;TYPE=7;LEFT=12;TOP=12;WIDTH=0;HEIGHT=14;TEXT=um;PEN-WIDTH=1;"),
             shape("ID=2;TYPE=3;LEFT=60;TOP=60;WIDTH=20;HEIGHT=20;TOOLTIP=dois;IS-BLINKER=1;"),
             {kPanel, wire::ZR_PPADDCOMMAND, {f::String("CROSS_POSITION=1")}}}),
        {{kArea, wire::ZR_SCROLLAREASETFRAME, {f::HandleC(kPanel)}},
         {kArea, wire::ZR_TSCROLLBOXSETTRACKING, {f::Boolean(true)}}},
    });
}

// The server: every report is answered; a drop into container 20 brings shape messages (three
// naming no shape), a right press more, a double click the clearing.
struct Server {
    Responder responder;
    ts::Server server{responder.script(panelForm(), [this](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.objectId == kPanel && m.code == wire::ZR_PPLCLICK) {
            const auto fields = ts::decodeFields(responder.transcript.lastBody(), ts::parseKinds("Int Int Int Int Int Int Int Int"));
            const int64_t extra = fields.at(3).integer;
            if (extra == 20)
                s.sendPack({{kPanel, wire::ZR_TPPSETTOOLTIP, {f::String("1;no|destino")}},
                            {kPanel, wire::ZR_TPPSETCANMOVE, {f::String("1;256")}}, // low byte 0: false
                            {kPanel, wire::ZR_TPPSETCANDEFORM, {f::String("1;1")}},
                            {kPanel, wire::ZR_TPPDEFINEGRADIENT, {f::String("99;1,0,0,1,1")}},
                            {kPanel, wire::ZR_TPPDEFGRADHOV, {f::String("98;1")}},
                            {kPanel, wire::ZR_TPPSETCANMOVE, {f::String("97;1")}},
                            {kPanel, wire::ZR_PPSETPOSITION, {f::Int(96), f::Int(5), f::Int(5)}},
                            {kPanel, wire::ZR_TPPSETTOOLTIP, {f::String("95;x")}},
                            {kPanel, wire::ZR_PPSETVISIBLE, {f::Int(94), f::Boolean(false)}},
                            {kPanel,
                             wire::ZR_PPSAVETOPNG,
                             {f::Int(0), f::Int(0), f::Int(120), f::Int(80),
                              f::String(std::string("ruz:") + kPngName)}},
                            {kPanel, wire::ZR_TPPDEFINESCALE, {f::Double(2)}},
                            {kPanel, wire::ZR_TPPDEFINERELEASEBUTTON, {f::Boolean(true)}}});
            if (extra == -1) s.sendPack({{kPanel, wire::ZR_TPPCLEARALL, {}}});
            s.sendPack({{kPanel, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.objectId == kPanel && m.code == wire::ZR_PPRCLICK) {
            s.sendPack(
                {{kPanel, wire::ZR_TPPDELETEITEM, {f::Int(2)}},
                 {kPanel, wire::ZR_TPPINSERTBLINKER, {f::Int(5)}}, // no such shape: nothing blinks
                 {kPanel, wire::ZR_TPPBLINKER, {f::Int(100)}},
                 {kPanel, wire::ZR_TPPDELETEBLINKER, {f::Int(2)}},
                 {kPanel, wire::ZR_TPPSETIMAGESIZE, {f::String("1;5;5")}}, // not an image
                 {kPanel, wire::ZR_PPCOMMCCOLOR, {f::String("#FF0000")}},
                 {kPanel, wire::ZR_PPADDCOMMAND, {f::String("CROSS_COLOR=#00FF00")}}, // a colour exists
                 {kPanel, wire::ZR_PPCOMMCPOS, {f::Int(0)}},
                 {kPanel, wire::ZR_PPCOMMANTIALIAS, {f::Boolean(false)}},
                 {kPanel, wire::ZR_TPPDEFTRANSPBACK, {f::Boolean(true)}},
                 {kPanel, wire::ZR_RETURN, {}}});
            return true;
        }
        return answer(s, m, done);
    })};
    Server() { server.start(); }
};

struct Client {
    Server server;
    SessionClient client{server.server.port()};
    TWindowHook* hook = nullptr;
    TPaintPanel* panel = nullptr;
    TScrollArea* area = nullptr;
    Client() {
        registerEntryHooks();
        registerControlHooks();
        hook = activeForm(client, [&] {
            auto* p = hookOf<TPaintPanelHook>(client, kPanel);
            auto* a = hookOf<TScrollAreaHook>(client, kArea);
            return p && p->panel() && a && a->area() && a->area()->widget() == p->panel() && a->area()->isTracking() &&
                   p->panel()->shapes().size() == 4;
        });
        if (!hook) return;
        panel = hookOf<TPaintPanelHook>(client, kPanel)->panel();
        area = hookOf<TScrollAreaHook>(client, kArea)->area();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(at), QPointF(panel->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    }
    std::vector<ts::Field> report(int index) {
        return server.responder.transcript.fields(index, "Int Int Int Int Int Int Int Int");
    }
};

std::vector<ts::Field> ints(std::initializer_list<int64_t> values) {
    std::vector<ts::Field> out;
    for (int64_t v : values) out.push_back(f::Int(v));
    return out;
}

TEST(PaintPanelSession, ReportsAndTheServersMessages) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    TPaintPanel* p = c.panel;
    EXPECT_EQ(p->parts().size(), 1u);
    EXPECT_EQ(p->crossMode(), 1);
    EXPECT_EQ(p->blinkSet(), (std::vector<int32_t>{2}));
    const Transcript& t = c.server.responder.transcript;
    QFile::remove(QString::fromStdString(getTempDir()) + kPngName);

    // press piece 1 (in container 10, list position 0): it is held, the area does not pan
    c.area->horizontalScrollBar()->setValue(40);
    ASSERT_TRUE(waits(c.hook, [&] { c.mouse(QEvent::MouseButtonPress, {20, 20}); }));
    EXPECT_TRUE(p->isDragging());
    EXPECT_TRUE(c.area->isDragBlocked());
    c.mouse(QEvent::MouseMove, {120, 30});
    c.mouse(QEvent::MouseMove, {220, 20});
    EXPECT_EQ(c.area->horizontalScrollBar()->value(), 40);
    EXPECT_EQ(p->crossPosition(), QPoint(210, 10));
    // dropped into container 20: reported with its id
    ASSERT_TRUE(waits(c.hook, [&] { c.mouse(QEvent::MouseButtonRelease, {220, 20}); }));
    const int press = t.find(wire::ZR_PPLCLICK, kPanel);
    ASSERT_GE(press, 0);
    EXPECT_EQ(c.report(press), ints({20, 20, 1, 0, 20, 20, 20, 20}));
    const int drop = t.find(wire::ZR_PPLCLICK, kPanel, press + 1);
    ASSERT_GT(drop, press);
    EXPECT_EQ(c.report(drop), ints({220, 20, 1, 20, 220, 20, 20, 20}));
    ASSERT_TRUE(pumpUntil([&] { return p->scale() == 2; }));
    EXPECT_FALSE(p->isDragging());
    const TPaintShape* one = p->shapeById(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->left, 210);
    EXPECT_EQ(p->parts()[0]->left, 212);
    EXPECT_EQ(one->toolTip, "no\ndestino");
    EXPECT_FALSE(one->canMove);
    EXPECT_TRUE(one->canDeform);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(getTempDir()) + kPngName));
    QFile::remove(QString::fromStdString(getTempDir()) + kPngName);

    // scale 2: a right press at (140, 140) is taken at (70, 70), on shape 2
    ASSERT_TRUE(waits(c.hook, [&] { c.mouse(QEvent::MouseButtonPress, {140, 140}, Qt::RightButton); }));
    const int right = t.find(wire::ZR_PPRCLICK, kPanel);
    ASSERT_GE(right, 0);
    EXPECT_EQ(t.fields(right, "Int Int Int"), ints({70, 70, 2}));
    ASSERT_TRUE(pumpUntil([&] { return p->shapeById(2) == nullptr; }));
    EXPECT_EQ(p->blinkSet(), (std::vector<int32_t>{5}));
    EXPECT_TRUE(p->blinkTimer().isActive());
    EXPECT_EQ(p->blinkTimer().interval(), 500);
    EXPECT_EQ(p->crossColor(), QColor(255, 0, 0));
    EXPECT_EQ(p->crossMode(), 0);
    EXPECT_FALSE(p->antialiasing());
    EXPECT_EQ(p->shapeById(1)->imageWidth, 0);

    // a double click on piece 1 (scaled): reported with -1; the server clears the panel
    ASSERT_TRUE(waits(c.hook, [&] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(440, 40), QPointF(p->mapToGlobal(QPoint(440, 40))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &e);
    }));
    const int dbl = t.find(wire::ZR_PPLCLICK, kPanel, drop + 1);
    ASSERT_GT(dbl, drop);
    EXPECT_EQ(c.report(dbl), ints({220, 20, 1, -1, 220, 20, 20, 20}));
    ASSERT_TRUE(pumpUntil([&] { return p->shapes().empty(); }));
    EXPECT_TRUE(p->parts().empty());
    EXPECT_FALSE(p->blinkTimer().isActive());
    closeForm(c.hook, c.client, c.server.server);
}

// The demonstration's paint board: a piece dragged into another column goes to that column's
// first free slot and the dialog's title names the move.
TEST(PaintPanelSession, DemoBoardAnswersDrops) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    // null once the session ended (its end frees them)
    QPointer<TWindowHook> main = activeForm(client, [] { return true; });
    ASSERT_TRUE(main) << server.wait(1s).text();
    main->executeAction(ts::demo::kMenuPaint);
    QPointer<TPaintPanel> panel;
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* h = hookOf<TPaintPanelHook>(client, ts::demo::kPaintPanel);
            auto* a = hookOf<TScrollAreaHook>(client, ts::demo::kPaintArea);
            panel = h ? h->panel() : nullptr;
            return client.ended() ||
                   (panel && panel->isVisible() && a && a->area()->widget() == panel &&
                    panel->shapes().size() == size_t(ts::demo::kPaintColumns + ts::demo::kPaintPieces));
        },
        kClientLimit) && panel)
        << server.wait(1s).text();
    QPointer<TModalDialogHook> dialog = hookOf<TModalDialogHook>(client, ts::demo::kPaintForm);
    ASSERT_TRUE(dialog);
    dialog->dialog()->activateWindow();
    ASSERT_TRUE(settled(dialog));
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(panel->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    };
    // piece 2 from the first column into the third
    const auto [x, y] = ts::demo::paintSlot(0, 1);
    const QPoint from(x + 30, y + 20);
    const QPoint to(ts::demo::paintSlot(2, 0).first + 40, 200);
    mouse(QEvent::MouseButtonPress, from);
    ASSERT_TRUE(settled(dialog));
    ASSERT_TRUE(panel && panel->isDragging());
    mouse(QEvent::MouseMove, (from + to) / 2);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
    const QPoint slot(ts::demo::paintSlot(2, 0).first, ts::demo::paintSlot(2, 0).second);
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!panel || !dialog) return true;
            const TPaintShape* piece = panel->shapeById(2);
            return piece && piece->left == slot.x() && piece->top == slot.y() && dialog->blockCount() == 0;
        },
        kClientLimit) && panel && dialog)
        << server.wait(1s).text();
    EXPECT_EQ(dialog->dialog()->windowTitle().toStdString(), "Quadro - Pe\xC3\xA7" "a 2: Feito");
    // the dialog's close request ends it; the main form ends the session
    dialog->dialog()->close();
    ASSERT_TRUE(pumpUntil([&] { return !hookOf<TModalDialogHook>(client, ts::demo::kPaintForm); }, kClientLimit) &&
                !client.ended())
        << server.wait(1s).text();
    closeForm(main, client, server);
}

}  // namespace

}  // namespace controls_paintpanel_session_test
