// The tray icon through real sessions against the test server on a private Xvfb with a tray host
// (trayer): made by ZR_CREATESYSTEMTRAY through the component factory on a form; image (a missing one
// leaves it), hint, hide and show, the context menu by hook id (an unknown id changes nothing),
// balloons with each icon kind, one balloon click reported exactly once (decoded by the server's own
// codec); freed, it leaves its window and another tray may be made. A second tray and a tray on a
// dialog are refused with the two ERR0020 texts.
#include "peripherysession.h"

#include "remote/app/tapplication.h"
#include "remote/controls/registration.h"
#include "remote/controls/systemtray.h"
#include "remote/windows/menuhooks.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_tray_session_test {

namespace {

namespace f = ts::f;
using namespace formsession;
using periphery::Pack;

constexpr uint16_t kTray = 260, kTray2 = 261, kMenu = 262, kItem = 263;

std::vector<ts::Message> tray(uint16_t id, uint16_t window) {
    return {{1, wire::ZR_CREATESYSTEMTRAY, {f::HandleC(id), f::HandleC(window)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}}};
}

ts::Message refresh() { return {kForm, wire::ZR_SYSREFRESH, {}}; }

// A tray host on the display, for the life of the test.
struct TrayHost {
    childproc::Background process;
    std::string failure;
    TrayHost(const std::string& dir) {
        if (!process.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "64",
                            "--heighttype", "pixel", "--height", "24"},
                           dir + "/trayer.out"))
            failure = "trayer did not start";
    }
};

QWidget* balloon() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip") && w->isVisible()) return w;
    return nullptr;
}

TEST(SystemTraySession, IconHintMenuBalloonsAndFreeingLeaveTheWindow) {
    PERIPHERY_NEEDS_DISPLAY();
    periphery::TempDir dir;
    TrayHost host(dir.path);
    if (!host.failure.empty()) LF_UNAVAILABLE(host.failure);
    Pack menu{{1, wire::ZR_CREATEPOPUPMENU, {f::HandleC(kMenu), f::HandleC(kForm)}},
              {1, wire::ZR_CREATEMENUITEMPOPUP, {f::HandleC(kItem), f::HandleC(kForm)}},
              {kItem, wire::ZR_SETTEXT, {f::String("&Abrir")}},
              {kMenu, wire::ZR_MENUADDITEM, {f::HandleC(kItem)}}};
    std::vector<Pack> steps = {
        {{kTray, wire::ZR_SETBMPNAME, {f::String("information.bmp")}},
         {kTray, wire::ZR_SETHINT, {f::String("Lumen")}},
         refresh()},
        {{kTray, wire::ZR_SETBMPNAME, {f::String("nao_existe.bmp")}}, {kTray, wire::ZR_HIDE, {}}, refresh()},
        {{kTray, wire::ZR_SHOW, {}}, {kTray, wire::ZR_SYSTRAYADDMENU, {f::HandleC(999)}}, refresh()},
        {{kTray, wire::ZR_SYSTRAYADDMENU, {f::HandleC(kMenu)}}, refresh()},
    };
    for (int icon : {0, 1, 2, 3, 7})
        steps.push_back({{kTray,
                          wire::ZR_SYSTRAYSHOWMSG,
                          {f::String("Aviso"), f::String("Pedido liberado"), f::Int(icon), f::Int(20000)}},
                         refresh()});
    steps.push_back({{kTray, wire::ZR_FREE, {}}, refresh()});
    Pack second = tray(kTray2, kForm);
    second.push_back(refresh());
    steps.push_back(second);
    Pack form = formsession::form({periphery::nextButton()});
    form.insert(form.end() - 2, menu.begin(), menu.end());
    const Pack first = tray(kTray, kForm);
    form.insert(form.end() - 2, first.begin(), first.end());
    periphery::SteppedServer server(form, steps, kForm, [](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code != wire::ZR_SYSTEMTRAYMSGCLICKED) return false;
        s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
        return true;
    });
    SessionClient client(server.port());
    registerControlHooks();
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TSystemTrayHook>(client, kTray) != nullptr; });
    ASSERT_NE(hook, nullptr);
    TSystemTrayHook* trayHook = hookOf<TSystemTrayHook>(client, kTray);
    QPointer<TSystemTray> icon = trayHook->tray();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(application()->systemTray(), icon.data());
    EXPECT_EQ(icon->parent(), hook->widget());
    EXPECT_EQ(trayHook->widget(), hook->widget());  // the hook stands for its window
    EXPECT_TRUE(icon->isVisible());
    int step = 0;
    const auto reach = [&] {
        if (step > 0) server.next(client);
        return server.reached(++step);
    };

    ASSERT_TRUE(reach());
    EXPECT_FALSE(icon->icon().isNull());
    const QPixmap image = trayHook->image();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(icon->toolTip(), "Lumen");

    ASSERT_TRUE(reach());
    EXPECT_EQ(trayHook->image().cacheKey(), image.cacheKey());  // a missing image leaves it
    EXPECT_FALSE(icon->isVisible());

    ASSERT_TRUE(reach());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->contextMenu(), nullptr);  // an unknown id changes nothing

    ASSERT_TRUE(reach());
    ASSERT_NE(hookOf<TMenuPopupHook>(client, kMenu), nullptr);
    EXPECT_EQ(icon->contextMenu(), hookOf<TMenuPopupHook>(client, kMenu)->widget());

    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(QSystemTrayIcon::supportsMessages());
    for (int icon : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(icon);
        ASSERT_TRUE(reach());
        EXPECT_TRUE(pumpUntil([] { return balloon() != nullptr; }));
    }
    // one click on the balloon: one report
    QWidget* tip = balloon();
    ASSERT_NE(tip, nullptr);
    QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(
        pumpUntil([&] { return server.transcript().count(wire::ZR_SYSTEMTRAYMSGCLICKED, kTray) == 1; }));
    ASSERT_TRUE(settled(hook));
    pumpFor(200ms);
    EXPECT_EQ(server.transcript().count(wire::ZR_SYSTEMTRAYMSGCLICKED, kTray), 1);
    const int report = server.transcript().find(wire::ZR_SYSTEMTRAYMSGCLICKED, kTray);
    EXPECT_EQ(server.transcript().body(report), std::string());

    // freed: the icon goes, the window stays and may make another tray
    QPointer<QWidget> window = hook->widget();
    ASSERT_TRUE(reach());
    pumpUntil([&] { return icon.isNull(); });  // its deferred deletion
    EXPECT_TRUE(icon.isNull());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(reach());
    ASSERT_NE(hookOf<TSystemTrayHook>(client, kTray2), nullptr);
    EXPECT_EQ(application()->systemTray(), hookOf<TSystemTrayHook>(client, kTray2)->tray());
    closeForm(hook, client, server.server);
}

TEST(SystemTraySession, ASecondTrayOrATrayOutsideAWindowIsAnError) {
    PERIPHERY_NEEDS_DISPLAY();
    struct Case {
        const char* what;
        Pack pack;
        const char* error;
    };
    Pack twice = tray(kTray, kForm);
    const Pack again = tray(kTray2, kForm);
    twice.insert(twice.end(), again.begin(), again.end());
    Pack onDialog{{1, wire::ZR_CREATEDIALOG, {f::HandleC(kTray2 + 10), f::HandleC(kForm)}}};
    const Pack inDialog = tray(kTray, kTray2 + 10);
    onDialog.insert(onDialog.end(), inDialog.begin(), inDialog.end());
    const std::vector<Case> cases = {
        {"a second tray", twice, "ERR0020: Permitido somente um tSystemTray por tWindow."},
        {"a tray on a dialog", onDialog,
         "ERR0020: Proprietário não é tWindow. Definir proprietário tWindow para o componente TSystemTray."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pack form = formsession::form({});
        form.insert(form.end() - 2, c.pack.begin(), c.pack.end());
        Responder responder;
        ts::Server server(responder.script(form, [](ts::Session& s, const ts::Message& m, bool& done) {
            return formsession::answer(s, m, done);
        }));
        server.start();
        SessionClient client(server.port());
        registerControlHooks();
        const auto shown = [&] {
            for (const auto& box : client.boxes.boxes)
                if (box.text.contains(QString::fromUtf8(c.error))) return true;
            return false;
        };
        EXPECT_TRUE(pumpUntil(shown)) << (client.boxes.boxes.empty() ? std::string("no box") : client.boxes.boxes[0].text.toStdString());
        // the pack ends at the error; the client leaves
    }
}

} // namespace

}  // namespace controls_tray_session_test
