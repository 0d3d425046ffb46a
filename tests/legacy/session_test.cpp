// The earlier build's differences that the server or the session controller sees, each tried as
// both deliverables (the build variant set in-process) through real sessions against the test
// server: the language letter, the main session's quit while another session stays open, the end of
// an MDI session under another session's modal dialog, the workspace's close requests in the main
// and in an MDI session, and the group box's align layout.
#include "tests/legacy/variant.h"

#include "sessiontest.h"

#include "platform/locale.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/message_codes.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowstyle.h"
#include "remote/windows/workspace.h"
#include "tests/support/wirecodes.h"

#include <QDialog>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

namespace f = ts::f;

const std::vector<ts::Kind> kStarted =
    ts::parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");

std::vector<ts::Message> control(uint16_t createCode, uint16_t id, uint16_t parent, const std::string& text) {
    return {{1, createCode, {f::HandleC(id), f::HandleC(parent)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(parent)}},
            {id, wire::ZR_SETTEXT, {f::String(text)}}};
}

ts::Message bounds(uint16_t id, int x, int y, int w, int h) {
    return {
        id, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}};
}

// Swallows the application's quit events (2001): the end of a main session must not end the test.
class QuitWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == TApplicationQuitEvent::kType; }
};

// The application and a session controller without a session yet.
struct Controller {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;
    QuitWatch watch;
    std::unique_ptr<TTerminal> terminal;

    explicit Controller(uint16_t port) {
        env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=TCP\n[tcp]\nserver=127.0.0.1\nport=" +
                     std::to_string(port) + "\n");
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        (*app)->installEventFilter(&watch);
        terminal = std::make_unique<TTerminal>();
    }
    ~Controller() {
        terminal.reset();
        if (app) (*app)->removeEventFilter(&watch);
    }
};

ts::Script startedThen(std::chrono::milliseconds stall) {
    ts::Script s;
    s.expectHello({}, true).reply(ts::BrokerReply::accept());
    s.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .stall(stall)
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    return s;
}

// ZR_SETLANGUAGE "R": the later build lower-cases the letter (Cyrillic), the earlier hands it on
// as received (the locale's choice).
TEST(EarlierBuildSession, AnUpperCaseLanguageLetter) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        Responder responder;
        ts::Server server(responder.script({{1, ZR_SETLANGUAGE, {f::Char('R')}}, {1, ZR_FLUSHMESSAGES, {}}}, {}));
        server.start();
        SessionClient client(server.port());
        TImageRepository* images = (*client.app)->imageRepository();
        ASSERT_TRUE(pumpUntil([&] { return images->language() == 'R' || images->language() == 'r'; }))
            << buildName(v);
        const bool earlier = v == BuildVariant::R11572;
        EXPECT_EQ(images->language(), earlier ? 'R' : 'r') << buildName(v);
        EXPECT_EQ(platform::uiLanguage() == platform::UiLanguage::Cyrillic, !earlier) << buildName(v);
        images->setLanguage(0);
        client.terminal.reset();
        server.wait(5s);
    }
}

// ZR_QUIT on the main session while another session does not go within the ten checks: the later
// build ends quietly, the earlier with its time-out error.
TEST(EarlierBuildSession, TheMainSessionsQuitWhileAnotherSessionStaysOpen) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        ts::Server server(startedThen(300ms));
        server.start();
        Controller c(server.port());
        c.terminal->createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("TESTE"), {}, nullptr, false, nullptr,
                                  nullptr);
        // An MDI session that cannot go while the GUI thread is busy: registered, never started.
        new TTerminalThread(c.terminal.get(), QStringLiteral("VENDAS"), false);
        ASSERT_EQ(c.terminal->sessionCount(), 2);
        // The GUI thread is busy (it runs no events) until the session has closed its connection,
        // which it does once the quit's ten checks are over (the quit comes 300 ms after the start).
        ts::Result r = server.wait(kClientLimit);
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_TRUE(pumpUntil([&] { return c.terminal->sessionCount() == 0; })) << buildName(v);
        if (v == BuildVariant::R11572) {
            ASSERT_EQ(c.boxes.boxes.size(), 1u);
            EXPECT_TRUE(c.boxes.boxes[0].text.contains("Timeout waiting other threads to close."))
                << c.boxes.boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(c.boxes.boxes.empty()) << c.boxes.boxes[0].text.toStdString();
        }
    }
}

// An MDI session ends while a modal dialog of the main session is open: the earlier build closes
// the dialog (without its accept action), the later leaves it open.
TEST(EarlierBuildSession, AnMdiSessionEndsUnderAModalDialogOfAnotherSession) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        ts::Server server(startedThen(300ms));
        server.start();
        Controller c(server.port());
        new TTerminalThread(c.terminal.get(), QStringLiteral("MAIN_THREAD"), false);  // registered, never started
        c.terminal->createSession(QStringLiteral("VENDAS"), QStringLiteral("MATA410"), {}, nullptr, false, nullptr,
                                  nullptr);
        ASSERT_EQ(c.terminal->sessionCount(), 2);
        QDialog dialog;
        int accepted = 0;
        QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
        // Once the MDI session has gone (and a little after), a dialog still open is closed by the
        // test; bounded in any case.
        QTimer look;
        int after = 0;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (c.terminal->sessionCount() == 1 && ++after > 6) dialog.done(99);
        });
        look.start(50);
        QTimer::singleShot(10000, &dialog, [&] { dialog.done(98); });
        const int result = dialog.exec();
        look.stop();
        EXPECT_EQ(result, v == BuildVariant::R11572 ? int(QDialog::Rejected) : 99) << buildName(v);
        EXPECT_EQ(accepted, 0);
        // the MDI session's end goes on after the dialog (the earlier build handles it again)
        EXPECT_TRUE(pumpUntil([&] { return c.terminal->sessionCount() == 1; }, 5s));
        ts::Result r = server.wait(5s);
        EXPECT_TRUE(r.ok) << r.text();
        QCoreApplication::postEvent(c.terminal.get(), new TTerminalQuitEvent(1, nullptr, nullptr, 0));
        EXPECT_TRUE(pumpUntil([&] { return c.terminal->sessionCount() == 0; }, 5s));
    }
}

// The close button of a workspace's folder tab: ZR_WORKSPACECLOSE in both builds from an MDI
// session; from the main session in the later build only.
TEST(EarlierBuildSession, WorkspaceCloseInTheMainAndInAnMdiSession) {
    for (BuildVariant v : kBothBuilds) {
        for (const char* name : {"MAIN_THREAD", "VENDAS"}) {
            ScopedBuildVariant variant(v);
            std::vector<ts::Message> pack = control(wire::ZR_CREATEWORKSPACEFOLDER, 110, 1, "");
            pack[1].fields = {f::HandleC(0)};  // no parent window: the session's top level
            pack.push_back(bounds(110, 0, 0, 640, 480));
            pack.push_back({110, wire::ZR_SHOW, {}});
            const auto workspace = control(wire::ZR_CREATEWORKSPACE, 111, 110, "Programa 1");
            pack.insert(pack.end(), workspace.begin(), workspace.end());
            // a dialog in the workspace, activated: the session then takes the user's input
            pack.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(200), f::HandleC(111)}});
            pack.push_back({200, wire::ZR_SETSTYLE, {f::Int(int32_t(winstyle::Popup | winstyle::Caption))}});
            pack.push_back({200, wire::ZR_SETTEXT, {f::String("Pedidos")}});
            pack.push_back(bounds(200, 20, 30, 300, 200));
            pack.push_back({200, wire::ZR_SHOW, {}});
            pack.push_back({200, wire::ZR_FORMACTIVATE, {}});
            Responder responder;
            ts::Server server(responder.script(pack, {}));
            server.start();
            SessionClient client(server.port(), std::string(), QString::fromLatin1(name));
            client.app->app->setCurrentProgram(QStringLiteral("ZUD_12"));  // the program with close buttons
            TWorkspaceFolder* folder = nullptr;
            ASSERT_TRUE(pumpUntil([&] {
                if (client.ended()) return true;
                auto* h = qobject_cast<TWorkspaceFolderHook*>(client.session->findObjectHook(110));
                folder = h ? h->folder() : nullptr;
                auto* d = qobject_cast<TModalDialogHook*>(client.session->mainHook());
                return folder && folder->count() == 1 && folder->isVisible() && d && d->dialog() &&
                       d->dialog()->isVisible() && d->blockCount() == 0;
            })) << buildName(v) << " " << name;
            ASSERT_FALSE(client.ended()) << buildName(v) << " " << name << ": "
                                         << (client.boxes.boxes.empty() ? std::string("no box")
                                                                        : client.boxes.boxes[0].text.toStdString());
            client.app->app->setCurrentProgram(QString());
            auto* button = qobject_cast<TWSCloseBtn*>(folder->tabBar()->tabButton(0, QTabBar::RightSide));
            ASSERT_NE(button, nullptr);
            auto* wsHook = hookOf<TWorkspaceHook>(client, 111);
            ASSERT_NE(wsHook, nullptr);
            QSignalSpy asked(wsHook->workspace(), &TWorkspace::closeWorkspace);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(asked.count(), 1) << button->isVisible() << " " << folder->currentIndex();

            const bool sent = v == BuildVariant::Current || std::string(name) != "MAIN_THREAD";
            if (sent)
                ASSERT_TRUE(pumpUntil(
                    [&] { return responder.transcript.count(wire::ZR_WORKSPACECLOSE, 111) == 1; }, 3s))
                    << [&] {
                           std::string out;
                           for (const auto& m : responder.transcript.messages())
                               out += std::to_string(m.objectId) + ":" + std::to_string(m.code) + " ";
                           return out;
                       }();
            else pumpFor(300ms);
            EXPECT_EQ(responder.transcript.count(wire::ZR_WORKSPACECLOSE, 111), sent ? 1 : 0)
                << buildName(v) << " " << name;
            QPointer<TWorkspaceFolder> shownFolder(folder);
            client.terminal.reset();
            // the widgets the freed hooks hand to the application go now
            pumpUntil([&] { return shownFolder.isNull(); });
            server.wait(5s);
        }
    }
}

// The align layout of a group box: on the group itself in the later build, on its hook's object
// (the container its window's controls live in) in the earlier one.
TEST(EarlierBuildSession, TheGroupBoxsAlignLayout) {
    constexpr uint16_t kForm = 100, kGroup = 130, kDocked = 133;
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        std::vector<ts::Message> pack{
            {1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
            {kForm, wire::ZR_SETSTYLE, {f::Int(int32_t(winstyle::Caption | winstyle::SysMenu))}},
            {kForm, wire::ZR_SETTEXT, {f::String("Principal")}},
            bounds(kForm, 0, 0, 640, 480)};
        for (const auto& m : control(wire::ZR_CREATEGROUPBOX, kGroup, kForm, "Grupo")) pack.push_back(m);
        pack.push_back(bounds(kGroup, 330, 10, 200, 200));
        for (const auto& m : control(wire::ZR_CREATEPUSHBUTTON, kDocked, kGroup, "Fixo")) pack.push_back(m);
        pack.push_back(bounds(kDocked, 0, 0, 80, 30));
        pack.push_back({kDocked, wire::ZR_SETALIGN, {f::Int(5)}});
        pack.push_back({kForm, wire::ZR_SHOW, {}});
        pack.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
        Responder responder;
        ts::Server server(responder.script(pack, {}));
        server.start();
        SessionClient client(server.port());
        TGroupBoxHook* group = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            group = hookOf<TGroupBoxHook>(client, kGroup);
            return group && client.session->findObjectHook(kDocked);
        })) << buildName(v);
        QLayout* layout = group->alignLayout();
        ASSERT_NE(layout, nullptr);
        auto* inner = qobject_cast<QWidget*>(group->object());
        ASSERT_NE(inner, nullptr);
        ASSERT_NE(inner, group->widget());
        EXPECT_EQ(layout->parentWidget(), v == BuildVariant::R11572 ? inner : group->widget()) << buildName(v);
        client.terminal.reset();
        server.wait(5s);
    }
}

}  // namespace
