#pragma once
// Shared by the hook tests: an application on the offscreen platform, a session hook whose
// connection records what the hooks send, and small window and control hooks over real widgets.
#include "../app/apptest.h"

#include "lib_base/logging.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>
#include "remote/session/terminal_hook.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Records every sent message (and owns it).
class RecordingConnection : public THookConnection {
public:
    ~RecordingConnection() override {
        for (TSendMessage* m : sent) delete m;
    }
    int Send(TMessageHook* hook, TSendMessage* message) override {
        senders.push_back(hook);
        sent.push_back(message);
        return 0;
    }
    bool IsClosed() const override { return false; }
    void ClearEventPending() override {}
    void releaseAnswer(TReceiveMessage*) override {}

    int count(uint16_t code) const {
        int n = 0;
        for (TSendMessage* m : sent) n += m->code == code;
        return n;
    }
    TSendMessage* last(uint16_t code) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if ((*it)->code == code) return *it;
        return nullptr;
    }
    // The server's answer to the last message of that code reaches the hook that sent it.
    void answer(uint16_t code) {
        for (size_t i = sent.size(); i-- > 0;)
            if (sent[i]->code == code) {
                TSendMessageReturnEvent event(sent[i]);
                QCoreApplication::sendEvent(senders[i], &event);
                return;
            }
    }

    std::vector<TSendMessage*> sent;
    std::vector<TMessageHook*> senders;
};

// A button with the signals the object hook wires for server clicks and mouse-downs, linked as the
// controls' widgets link theirs.
class TestButton : public QPushButton, public TWidgetEventLinks {
    Q_OBJECT
public:
    explicit TestButton(QWidget* parent) : QPushButton(parent) {}
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TestButton::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        setLinked(this, &TestButton::rAbsClicked, hook, &TObjectHook::onRAbsClicked, on);
        return setLinked(this, &TestButton::rclicked, hook, &TObjectHook::rclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TestButton::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
signals:
    void rclicked(zrint x, zrint y);
    void rAbsClicked(int x, int y);
    void dlbclicked();
    void onFocusChanged(zrboolean in, TFocusEventReason reason);
};

class TestWindowHook : public TObjectHook, public TControlFocusLink {
    Q_OBJECT
public:
    TestWindowHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session) : TObjectHook(id, parent, session) {
        m_window = new QWidget;
        setWidget(m_window);
    }
    ~TestWindowHook() override { delete m_window.data(); }
    QWidget* widget() const override { return m_window.data(); }
    QObject* object() const override { return m_window.data(); }
    void connectSignals() override {}
    bool isWindow() const override { return true; }
    void registerControl(TObjectHook* hook) override { registered.push_back(hook); }
    void unregisterControl(TObjectHook*) override {}

    std::vector<TObjectHook*> registered;
    int entered = 0, exited = 0;
    int lastReason = -1;

    void ControlEnter(TObjectHook*, TFocusEventReason reason) override {
        ++entered;
        lastReason = reason;
    }
    void ControlExit(TObjectHook*) override { ++exited; }

private:
    QPointer<QWidget> m_window;
};

// Stands for the dialog class of the windows library (found by its link), with the top
// offset its controls are moved down by.
class TDialog : public QWidget, public TTopOffsetLink {
    Q_OBJECT
public:
    int topOffset() const override { return 30; }
};

class TestDialogHook : public TestWindowHook {
    Q_OBJECT
public:
    TestDialogHook(uint16_t id, TTerminalMessageHook* session) : TestWindowHook(id, nullptr, session) {
        m_dialog = new TDialog;
        setWidget(m_dialog);
    }
    ~TestDialogHook() override { delete m_dialog.data(); }
    QWidget* widget() const override { return m_dialog.data(); }
    QObject* object() const override { return m_dialog.data(); }

private:
    QPointer<QWidget> m_dialog;
};

class TestControlHook : public TControlHook {
    Q_OBJECT
public:
    using TControlHook::TControlHook;
    QWidget* createWidget() override { return new TestButton(containerWidget()); }
    void updateClientValue() override {
        ++clientUpdates;
        // A widget that reports its change back at once: nothing may go to the server meanwhile.
        sentDuringUpdate = updateServerValue();
    }
    int clientUpdates = 0;
    bool sentDuringUpdate = false;
};

struct HookTest : ::testing::Test {
    AppEnv env;
    AppHolder app;
    RecordingConnection connection;
    QWidget host;
    std::unique_ptr<TTerminalMessageHook> session;

    explicit HookTest(std::vector<std::string> args = {"/opt/lf/lumenfront", "-m"}) : app(std::move(args), env.socket()) {
        app->parseCommandLine();
        registerCoreSubHooks();
        TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFORM::Code, [](uint16_t id, TObjectHook* parent,
                                                                                TTerminalMessageHook& s,
                                                                                TReceiveMessage&) {
            return new TestWindowHook(id, parent, &s);
        });
        TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPUSHBUTTON::Code, [](uint16_t id, TObjectHook* parent,
                                                                                      TTerminalMessageHook& s,
                                                                                      TReceiveMessage&) {
            return new TestControlHook(id, parent, &s);
        });
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &host, "PROG", QStringList(), "");
        session->setConnection(&connection);
    }
    ~HookTest() override {
        session.reset();
        QCoreApplication::sendPostedEvents();
        TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFORM::Code, {});
        TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPUSHBUTTON::Code, {});
    }

    void exec(TReceiveMessage& m) { session->ExecMessage(&m); }

    template <class M>
    void create(uint16_t id, uint16_t parentId) {
        M m(1);
        m.newId = id;
        m.parentId = parentId;
        exec(m);
    }
    TObjectHook* hook(uint16_t id) { return static_cast<TObjectHook*>(session->findObjectHook(id)); }
    void setBounds(uint16_t id, int x, int y, int width, int height) {
        MESSAGE_ZR_SETBOUNDS bounds(id);
        bounds.x = static_cast<int16_t>(x);
        bounds.y = static_cast<int16_t>(y);
        bounds.width = static_cast<int16_t>(width);
        bounds.height = static_cast<int16_t>(height);
        exec(bounds);
    }

    // A window (id 2) with a control (id 5) inside it, placed at (10, 20), 100 x 30.
    TestControlHook* makeControl(uint16_t windowId = 2, uint16_t id = 5) {
        if (!hook(windowId)) create<MESSAGE_ZR_CREATEFORM>(windowId, 0);
        create<MESSAGE_ZR_CREATEPUSHBUTTON>(id, windowId);
        MESSAGE_ZR_SETPARENTWINDOW parent(id);
        parent.windowId = windowId;
        exec(parent);
        setBounds(id, 10, 20, 100, 30);
        return static_cast<TestControlHook*>(hook(id));
    }
};
