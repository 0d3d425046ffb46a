// The demonstration form end to end: the test server's demonstration script, the session, the
// component factory and the window, dialog and button hooks, on the offscreen platform.
#include "sessiontest.h"

#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/registration.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/twindow.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/demo.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The demonstration's form: a server dialog inside the workspace.
TModalDialog* demoWindow(TTerminalMessageHook* session) {
    auto* hook = session ? qobject_cast<TModalDialogHook*>(session->findObjectHook(ts::demo::kFormId)) : nullptr;
    return hook ? hook->dialog() : nullptr;
}

TButton* buttonCaptioned(QWidget* window, const QString& caption) {
    for (TButton* b : window->findChildren<TButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

TEST(Demo, WindowClicksAndCloseAgainstTheTestServer) {
    ts::demo::Options options;
    ts::Script script;
    script.expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script));
    server.start();

    AppEnv env;
    BoxRecorder boxes;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=demo\n[demo]\nserver=127.0.0.1\nport=" +
                 std::to_string(server.port()) + "\n");
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    app->detectBrand();
    app->parseCommandLine();
    ASSERT_TRUE(app->readSettings());
    registerCoreSubHooks();
    registerWindowHooks();
    {
        TTerminal terminal;
        TTerminalMessageHook* session = terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("DEMO"),
                                                               {}, nullptr, false, nullptr, nullptr);
        ASSERT_NE(session, nullptr);
        if (!pumpUntil([&] { return demoWindow(session) && demoWindow(session)->isVisible(); })) {
            ts::Result r = server.wait(1s);
            FAIL() << r.text();
        }
        ASSERT_TRUE(demoWindow(session))
            << "no window; boxes: " << boxes.boxes.size() << " main hook " << (void*)session->mainHook()
            << " main window " << (void*)app->mainWindow() << " last " << (void*)session->lastCreatedHook();
        TModalDialog* window = demoWindow(session);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(options.title.c_str()));
        auto* hook = qobject_cast<TWindowHook*>(session->mainHook());
        ASSERT_NE(hook, nullptr);
        // the form is a sub-window of the workspace, the tab of a folder that is the top window
        auto* workspaceHook = qobject_cast<TWorkspaceHook*>(session->findObjectHook(ts::demo::kWorkspace));
        ASSERT_NE(workspaceHook, nullptr);
        TWorkspace* workspace = workspaceHook->workspace();
        EXPECT_TRUE(window->isInWorkspace());
        EXPECT_EQ(window->workspace(), workspace);
        EXPECT_EQ(workspace->statusParts(), QString::fromLatin1(ts::demo::kStatus).split('\t'));
        auto* folder = qobject_cast<TWorkspaceFolder*>(workspace->parentFolder());
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->isWindow());
        EXPECT_EQ(folder->windowTitle(), QString::fromLatin1(options.title.c_str()));
        EXPECT_EQ(folder->tabText(0), QString::fromLatin1("Demonstra\xE7\xE3o"));
        // the buttons are docked by the align layout
        auto* layout = qobject_cast<TAlignLayout*>(window->layout());
        ASSERT_NE(layout, nullptr);
        TButton* top = buttonCaptioned(window, QString::fromLatin1("&T\xEDtulo"));
        TButton* left = buttonCaptioned(window, QStringLiteral("&Contar"));
        TButton* right = buttonCaptioned(window, QStringLiteral("&Sobre"));
        TButton* bottom = buttonCaptioned(window, QStringLiteral("&Fechar"));
        auto* client = window->findChild<TFolder*>();
        ASSERT_TRUE(top && left && right && bottom && client);
        ASSERT_NE(buttonCaptioned(client, QString::fromLatin1("&Ol\xE1")), nullptr);  // on the first page
        ASSERT_TRUE(pumpUntil([&] { return client->width() > 0 && client->isVisible(); }))
            << client->width() << "x" << client->height() << " in " << window->width() << "x" << window->height();
        const QRect r = window->contentsRect();  // inside the dialog's frame margins
        EXPECT_EQ(top->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(top->width(), r.width());
        EXPECT_EQ(bottom->geometry().bottom(), r.bottom());
        EXPECT_EQ(left->geometry().left(), 0);
        EXPECT_EQ(right->geometry().right(), r.right());
        EXPECT_EQ(client->geometry(), QRect(left->geometry().right() + 1, top->geometry().bottom() + 1,
                                            right->geometry().left() - left->geometry().right() - 1,
                                            bottom->geometry().top() - top->geometry().bottom() - 1));

        // a click reaches the server, whose answer changes the title (once the window's own
        // reports are answered: a click made while they are out is held back and dropped)
        window->activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
        QTest::mouseClick(left, Qt::LeftButton);
        const QString counted = QString::fromLatin1(ts::demo::titleAfterClick(options, "Contar", 1).c_str());
        EXPECT_TRUE(pumpUntil([&] { return window->windowTitle() == counted; })) << window->windowTitle().toStdString();

        // a change of page: asked and consented
        QTabBar* tabs = client->tabBar();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_GT(tabs->height(), 0);
        EXPECT_EQ(client->pageStack()->y(), tabs->height());
        ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0 && client->currentTab() == 0; }));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        EXPECT_TRUE(pumpUntil([&] { return client->currentTab() == 1 && hook->blockCount() == 0; }));
        EXPECT_EQ(client->pageStack()->currentIndex(), 1);

        // closing asks the server, which ends the form and then the session
        window->close();
        EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }));
    }
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    auto logged = [&](const std::string& line) {
        return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
    };
    EXPECT_TRUE(logged("demo: click on " + std::to_string(ts::demo::kLeftButton))) << r.text();
    EXPECT_TRUE(logged("demo: page change")) << r.text();
    EXPECT_TRUE(logged("demo: close request")) << r.text();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
}

}  // namespace
