// User events with their guards, the control life cycle, the component factory and the resource
// manager, against a session hook whose connection records what is sent.
#include "hooktest.h"

#include "lib_base/assertion.h"
#include "lib_base/inkey.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/imagerepository.h"
#include "remote/hooks/hotkeys.h"
#include "remote/hooks/resourcemanager.h"
#include "remote/hooks/sessionstate.h"
#include "tests/support/pngbytes.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using EventTest = HookTest;
using LifeCycleTest = HookTest;
using FactoryTest = HookTest;
using ResourceTest = HookTest;

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

// ---- user events ----

TEST_F(EventTest, TwoQuickClicksSendOneClick) {
    TestControlHook* h = makeControl();
    auto* button = static_cast<QPushButton*>(h->widget());
    button->click();   // the server does not handle clicks yet
    EXPECT_EQ(connection.count(MESSAGE_ZR_CLICK::Code), 0);
    MESSAGE_ZR_HASSRVCLICK on(5);
    on.wantsClick = true;
    exec(on);
    exec(on);   // connected once
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    button->click();
    button->click();
    EXPECT_EQ(connection.count(MESSAGE_ZR_CLICK::Code), 1);
    EXPECT_TRUE(h->isClickPending());
    connection.answer(MESSAGE_ZR_CLICK::Code);
    EXPECT_FALSE(h->isClickPending());
    button->click();
    EXPECT_EQ(connection.count(MESSAGE_ZR_CLICK::Code), 2);
    connection.answer(MESSAGE_ZR_CLICK::Code);
    // A disabled widget sends nothing; off disconnects.
    button->setEnabled(false);
    h->click();
    button->setEnabled(true);
    MESSAGE_ZR_HASSRVCLICK off(5);
    exec(off);
    button->click();
    EXPECT_EQ(connection.count(MESSAGE_ZR_CLICK::Code), 2);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EventTest, MouseDownIsWiredOnce) {
    TestControlHook* h = makeControl();
    auto* button = static_cast<TestButton*>(h->widget());
    MESSAGE_ZR_HASSRVMOUSEDOWN on(5);
    on.wantsMouseDown = true;
    exec(on);
    exec(on);
    emit button->rclicked(3, 4);
    emit button->rAbsClicked(30, 40);
    EXPECT_EQ(connection.count(MESSAGE_ZR_MOUSEDOWN::Code), 1);
    EXPECT_EQ(connection.count(MESSAGE_ZR_ABSMOUSEDOWN::Code), 1);
    auto* down = static_cast<MESSAGE_ZR_MOUSEDOWN*>(connection.last(MESSAGE_ZR_MOUSEDOWN::Code));
    EXPECT_EQ(down->x, 3);
    EXPECT_EQ(down->y, 4);
    MESSAGE_ZR_HASSRVMOUSEDOWN off(5);
    exec(off);
    emit button->rclicked(3, 4);
    emit button->rAbsClicked(30, 40);
    EXPECT_EQ(connection.count(MESSAGE_ZR_MOUSEDOWN::Code), 1);
    EXPECT_EQ(connection.count(MESSAGE_ZR_ABSMOUSEDOWN::Code), 1);
    // Double clicks go out only while the server wants them.
    MESSAGE_ZR_HASSRVDBLCLICK dbl(5);
    dbl.wantsDblClick = true;
    exec(dbl);
    emit button->dlbclicked();
    EXPECT_EQ(connection.count(MESSAGE_ZR_DBLCLICK::Code), 1);
}

TEST_F(EventTest, HelpKeyOnceUntilAnswered) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    press(w, Qt::Key_F1);   // the server does not handle help
    EXPECT_EQ(connection.count(MESSAGE_ZR_HELP::Code), 0);
    MESSAGE_ZR_HASSRVHELP on(5);
    on.wantsHelp = true;
    exec(on);
    press(w, Qt::Key_F1);
    press(w, Qt::Key_F1);
    EXPECT_EQ(connection.count(MESSAGE_ZR_HELP::Code), 1);
    // The flag is the session's: another control of the session waits too.
    TestControlHook* other = makeControl(2, 8);
    exec(*std::make_unique<MESSAGE_ZR_HASSRVHELP>(8));
    MESSAGE_ZR_HASSRVHELP otherOn(8);
    otherOn.wantsHelp = true;
    exec(otherOn);
    press(other->widget(), Qt::Key_F1);
    EXPECT_EQ(connection.count(MESSAGE_ZR_HELP::Code), 1);
    connection.answer(MESSAGE_ZR_HELP::Code);
    press(w, Qt::Key_F1);
    EXPECT_EQ(connection.count(MESSAGE_ZR_HELP::Code), 2);
}

TEST_F(EventTest, RegisteredHotKeysSendTheKey) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    press(w, Qt::Key_F5);   // not registered: left to the widget
    EXPECT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 0);
    const int f5 = keyToInkey(Qt::Key_F5, 0);
    ASSERT_NE(f5, 0);
    MESSAGE_ZR_SETKEY key(1);
    key.key = static_cast<uint16_t>(f5);
    key.on = true;
    exec(key);
    exec(key);   // registered once
    auto* hotkeys = dynamic_cast<THotkeysHook*>(session->subHook(TTerminalMessageHook::HotKeys));
    ASSERT_NE(hotkeys, nullptr);
    EXPECT_EQ(hotkeys->count(), 1u);
    press(w, Qt::Key_F5);
    ASSERT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 1);
    auto* sent = static_cast<MESSAGE_ZR_SETKEYPRESSED*>(connection.last(MESSAGE_ZR_SETKEYPRESSED::Code));
    EXPECT_EQ(sent->objectId, 1);   // session-wide
    EXPECT_EQ(sent->key, f5);
    EXPECT_EQ(connection.senders.back(), hook(2));   // through the window hook
    // Letters are left to the widget.
    press(w, Qt::Key_A);
    EXPECT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 1);

    // A key of the control itself; once its answer is in, the control may send it again.
    const int f6 = keyToInkey(Qt::Key_F6, 0);
    hotkeys->setKey(5, static_cast<uint16_t>(f6), true);
    connection.answer(MESSAGE_ZR_SETKEYPRESSED::Code);
    press(w, Qt::Key_F6);
    ASSERT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 2);
    EXPECT_EQ(connection.last(MESSAGE_ZR_SETKEYPRESSED::Code)->objectId, 5);
    EXPECT_TRUE(h->isKeyPressPending());
    press(w, Qt::Key_F6);   // pending: not the control's key any more
    EXPECT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 2);
    connection.answer(MESSAGE_ZR_SETKEYPRESSED::Code);
    EXPECT_FALSE(h->isKeyPressPending());
    press(w, Qt::Key_F6);
    EXPECT_EQ(connection.count(MESSAGE_ZR_SETKEYPRESSED::Code), 3);
    // Off removes the pair.
    key.on = false;
    exec(key);
    EXPECT_FALSE(hotkeys->contains(1, static_cast<uint16_t>(f5)));
}

// ---- life cycle ----

TEST_F(LifeCycleTest, CreateParentWindowAndBoundsShowTheWidget) {
    create<MESSAGE_ZR_CREATEFORM>(2, 0);
    hook(2)->widget()->show();   // a window on the screen: its new controls stay hidden until placed
    create<MESSAGE_ZR_CREATEPUSHBUTTON>(5, 2);
    TObjectHook* h = hook(5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->widget(), nullptr);
    EXPECT_EQ(h->objectParentHook(), hook(2));
    MESSAGE_ZR_SETPARENTWINDOW parent(5);
    parent.windowId = 2;
    exec(parent);
    ASSERT_NE(h->widget(), nullptr);
    EXPECT_EQ(h->widget()->parentWidget(), hook(2)->widget());
    EXPECT_EQ(h->parent(), hook(2));
    EXPECT_FALSE(h->widget()->isVisible());
    setBounds(5, 4, 6, 80, 24);
    EXPECT_TRUE(h->widget()->isVisible());
    EXPECT_EQ(h->widget()->geometry(), QRect(4, 6, 80, 24));
    // ZR_HIDE before the bounds keeps a control hidden.
    create<MESSAGE_ZR_CREATEPUSHBUTTON>(9, 2);
    MESSAGE_ZR_HIDE hide(9);
    exec(hide);
    parent.objectId = 9;
    exec(parent);
    setBounds(9, 4, 6, 80, 24);
    EXPECT_FALSE(hook(9)->widget()->isVisible());
}

struct AccessibleTest : HookTest {
    AccessibleTest() : HookTest({"/opt/lf/lumenfront", "-m", "-AC=1"}) {}
};

TEST_F(AccessibleTest, AccessibilityClientsGetNamedWidgets) {
    ASSERT_TRUE(app->accessibilityActive());
    TestControlHook* h = makeControl();
    // Class name and the number of Qt children of the window hook (the control is one of them).
    const QString expected = QStringLiteral("_TestButton_%1").arg(hook(2)->children().size());
    EXPECT_EQ(h->widget()->objectName(), expected);
    EXPECT_EQ(h->widget()->accessibleName(), expected);
}

TEST_F(LifeCycleTest, ControlsOfADialogMoveDownByItsTopOffset) {
    new TestDialogHook(3, session.get());
    TestControlHook* h = makeControl(3, 5);
    EXPECT_EQ(h->widget()->parentWidget()->metaObject()->className(), std::string("TDialog"));
    EXPECT_EQ(h->widget()->geometry(), QRect(10, 20 + 30, 100, 30));
}

TEST_F(LifeCycleTest, AWindowWithoutHookIsAnError) {
    create<MESSAGE_ZR_CREATEPUSHBUTTON>(5, 0);
    MESSAGE_ZR_SETPARENTWINDOW parent(5);
    parent.windowId = 77;
    try {
        exec(parent);
        FAIL() << "no error";
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.what(),
                     "ERR0013: Erro em programa: Componente visual criado fora de janela ou sem janela associada!");
    }
    // Window id 0: the widget lands in the session's host widget.
    parent.windowId = 0;
    exec(parent);
    ASSERT_NE(hook(5)->widget(), nullptr);
    EXPECT_EQ(hook(5)->widget()->parentWidget(), &host);
}

TEST_F(LifeCycleTest, AFreedControlsWidgetGoesOnTheNextPass) {
    TestControlHook* h = makeControl();
    QPointer<QWidget> widget = h->widget();
    QPointer<TObjectHook> guard = h;
    MESSAGE_ZR_FREE free(5);
    exec(free);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(session->findObjectHook(5), nullptr);
    ASSERT_FALSE(widget.isNull());   // not deleted by the hook
    QCoreApplication::sendPostedEvents(app.app.get(), TDeleteMeLaterEvent::kType);
    EXPECT_TRUE(widget.isNull());
    // A second ZR_SETPARENTWINDOW gives a new widget; the old one goes on the next pass.
    TestControlHook* again = makeControl(2, 7);
    QPointer<QWidget> old = again->widget();
    MESSAGE_ZR_SETPARENTWINDOW parent(7);
    parent.windowId = 2;
    exec(parent);
    EXPECT_NE(again->widget(), old.data());
    QCoreApplication::sendPostedEvents(app.app.get(), TDeleteMeLaterEvent::kType);
    EXPECT_TRUE(old.isNull());
    // A widget deleted before the event arrives is skipped.
    TestControlHook* other = makeControl(2, 6);
    QPointer<QWidget> second = other->widget();
    delete other;
    delete second.data();
    QCoreApplication::sendPostedEvents(app.app.get(), TDeleteMeLaterEvent::kType);
}

TEST_F(LifeCycleTest, ServerValueAndItsGuards) {
    TestControlHook* h = makeControl();
    MESSAGE_ZR_FORCEUPDATESERVERVALUE force(5);
    exec(force);   // no value yet ('U')
    EXPECT_EQ(connection.count(MESSAGE_ZR_UPDATESERVERVALUE::Code), 0);
    MESSAGE_ZR_UPDATECLIENTVALUE value(5);
    value.value.setString("abc");
    exec(value);
    EXPECT_EQ(h->clientUpdates, 1);
    EXPECT_FALSE(h->sentDuringUpdate);
    EXPECT_EQ(connection.count(MESSAGE_ZR_UPDATESERVERVALUE::Code), 0);
    exec(force);
    ASSERT_EQ(connection.count(MESSAGE_ZR_UPDATESERVERVALUE::Code), 1);
    auto* sent = static_cast<MESSAGE_ZR_UPDATESERVERVALUE*>(connection.last(MESSAGE_ZR_UPDATESERVERVALUE::Code));
    EXPECT_EQ(sent->value.type(), 'C');
    EXPECT_STREQ(sent->value.asString(), "abc");
    h->doUndo();
    EXPECT_EQ(connection.count(MESSAGE_ZR_UNDOSERVERVALUE::Code), 1);
    MESSAGE_ZR_SETREADONLY ro(5);
    ro.readOnly = true;
    exec(ro);
    EXPECT_FALSE(h->widget()->isEnabled());
}

TEST_F(LifeCycleTest, FocusChangesReachTheWindow) {
    TestControlHook* h = makeControl();
    auto* window = static_cast<TestWindowHook*>(hook(2));
    auto* button = static_cast<TestButton*>(h->widget());
    emit button->onFocusChanged(true, FocusTab);
    EXPECT_EQ(window->entered, 1);
    EXPECT_EQ(window->lastReason, FocusTab);
    emit button->onFocusChanged(false, FocusOther);
    EXPECT_EQ(window->exited, 1);
    MESSAGE_ZR_CANGOTFOCUS focus(5);
    focus.canFocus = false;
    exec(focus);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(h->setFocus());
}

TEST_F(LifeCycleTest, BoxesLineUpTheirChildren) {
    TVBox box;
    auto* a = new QWidget(&box);
    auto* b = new QWidget(&box);
    ASSERT_EQ(box.boxLayout()->count(), 2);
    EXPECT_EQ(box.boxLayout()->itemAt(0)->widget(), a);
    EXPECT_EQ(box.boxLayout()->itemAt(1)->widget(), b);
    EXPECT_EQ(box.boxLayout()->direction(), QBoxLayout::TopToBottom);
    THBox row;
    EXPECT_EQ(row.boxLayout()->direction(), QBoxLayout::LeftToRight);
}

// ---- factory ----

TEST_F(FactoryTest, CreateCodesBuildTheirRegisteredHooks) {
    create<MESSAGE_ZR_CREATEFORM>(2, 0);
    create<MESSAGE_ZR_CREATEPUSHBUTTON>(5, 2);
    TObjectHook* h = hook(5);
    ASSERT_NE(dynamic_cast<TestControlHook*>(h), nullptr);
    EXPECT_EQ(h->createCode(), MESSAGE_ZR_CREATEPUSHBUTTON::Code);
    EXPECT_EQ(session->lastCreatedHook(), h);
    // The next message for the new id is found from the cache, without a search.
    EXPECT_EQ(session->findHook(5), h);
    EXPECT_EQ(session->lastFoundHook(), nullptr);
    // A top-level hook (parent 0) is the session's child and dies with it.
    EXPECT_EQ(hook(2)->parent(), session.get());
    EXPECT_EQ(hook(2)->objectParentHook(), nullptr);
    EXPECT_EQ(TComponentFactoryHook::hookClassName(MESSAGE_ZR_CREATEPUSHBUTTON::Code), std::string("TButtonHook"));
    EXPECT_EQ(TComponentFactoryHook::hookClassName(MESSAGE_ZR_CREATEBUTTON::Code), std::string("TSButtonHook"));
}

TEST_F(FactoryTest, CodesWithoutControlBuildNothingAndAreLoggedOnce) {
    app->clientLog()->Open(true);
    MESSAGE_ZR_CREATESLIDER slider(1);
    slider.newId = 30;
    slider.parentId = 0;
    ASSERT_FALSE(TComponentFactoryHook::hasCreator(MESSAGE_ZR_CREATESLIDER::Code));
    exec(slider);
    slider.newId = 31;
    exec(slider);
    EXPECT_EQ(session->findHook(30), nullptr);
    EXPECT_EQ(session->findHook(31), nullptr);
    // The create messages of no hook class build nothing (and are not logged).
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATEMDIWINDOW));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATEDOCKWINDOW));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATEOVALBTN));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATETRANSPBUTTON));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATETRANSPARENTBUTTON));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(ZR_CREATETILE));
    create<MESSAGE_ZR_CREATEMDIWINDOW>(32, 0);
    create<MESSAGE_ZR_CREATETILE>(33, 0);
    EXPECT_EQ(session->findHook(32), nullptr);
    EXPECT_EQ(session->findHook(33), nullptr);
    // The grid container is made only with the flag bit.
    EXPECT_TRUE(TComponentFactoryHook::isCreateCode(0xA1A3));
    EXPECT_FALSE(TComponentFactoryHook::isCreateCode(0x21A3));
    app->clientLog()->Close();
    const std::string log = readAll(app->clientLog()->FilePath());
    const std::string line = "ZR_CREATESLIDER (0x03AE): TSliderHook is not built yet";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("ZR_CREATETILE (0x"), std::string::npos);
}

TEST_F(FactoryTest, TwoFourGLMainWindowsShareOneApplication) {
    QTabWidget tabs;
    auto fourgl = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &tabs, "PROG.4GL", QStringList(), "");
    int windows = 0;
    TComponentFactoryHook::set4GLMakers({}, [&](uint16_t id, TObjectHook* parent, TTerminalMessageHook& s,
                                                TReceiveMessage&, QWidget* application) -> TObjectHook* {
        EXPECT_NE(application, nullptr);
        ++windows;
        return new TestWindowHook(id, parent, &s);
    });
    MESSAGE_ZR_4GLCREATEMAINWINDOW first(1);
    first.newId = 40;
    fourgl->ExecMessage(&first);
    QWidget* application = TSessionHookState::of(fourgl.get())->fourGLApplication.data();
    ASSERT_NE(application, nullptr);
    MESSAGE_ZR_4GLCREATEMAINWINDOW second(1);
    second.newId = 41;
    fourgl->ExecMessage(&second);
    EXPECT_EQ(TSessionHookState::of(fourgl.get())->fourGLApplication.data(), application);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(windows, 2);
    auto* made = static_cast<TObjectHook*>(fourgl->findObjectHook(41));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->createCode(), MESSAGE_ZR_4GLCREATEMAINWINDOW::Code);
    TComponentFactoryHook::set4GLMakers({}, {});
    fourgl.reset();
    // The page went with the application... which the scroll area gave back, not deleted: it
    // belongs to the session state and is gone with the session.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FactoryTest, EndingA4GLMainWindowWithoutApplicationIsAnAssertion) {
    MESSAGE_ZR_4GLENDMAINWINDOW end(1);
    EXPECT_THROW(exec(end), tAssertException);
    MESSAGE_ZR_4GLSETBACKGROUND bg(1);
    bg.red = 1;
    bg.green = 2;
    bg.blue = 3;
    exec(bg);
    EXPECT_EQ(app->colorSet().colors[1], QColor(1, 2, 3));
    MESSAGE_ZR_4GLSETLINECOLOR line(1);
    line.red = 4;
    line.green = 5;
    line.blue = 256 + 6;  // the low byte counts
    exec(line);
    EXPECT_EQ(app->colorSet().lineColor(), QColor(4, 5, 6));
}

// ---- resources ----

TEST_F(ResourceTest, ImagesInAndBmpDataOut) {
    const QByteArray data = pngBytes(5, 4, Qt::red);
    MESSAGE_ZR_SENDBMPBUFFER send(1);
    send.imageName = "Logo.PNG";
    send.imageValue = 1;
    send.bytes.Assign(data.constData(), static_cast<uint32_t>(data.size()));
    exec(send);
    MESSAGE_ZR_GETBMPBUFFER get(1);
    get.imageName = "logo.png";
    exec(get);
    ASSERT_GT(get.bytes.size, 54u);
    EXPECT_EQ(get.bytes.bytes[0], 'B');
    EXPECT_EQ(get.bytes.bytes[1], 'M');
    QImage back;
    ASSERT_TRUE(back.loadFromData(get.bytes.bytes, static_cast<int>(get.bytes.size), "BMP"));
    EXPECT_EQ(back.size(), QSize(5, 4));
    MESSAGE_ZR_GETBMPBUFFER missing(1);
    missing.imageName = "nada.png";
    try {
        exec(missing);
        FAIL() << "no assertion";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "MESSAGE_ZR_GETBMPBUFFER Error: invalid resource name nada.png.");
        EXPECT_EQ(e.line(), 595);
    }
}

TEST_F(ResourceTest, DictionaryFileNameAndQuestions) {
    MESSAGE_ZR_CSSDICTADD css(1);
    css.name = "TLabel";
    css.styleSheet = "QLabel { color: blue; }";
    exec(css);
    EXPECT_EQ(app->imageRepository()->cssDictionaryValue("tlabel"), "QLabel { color: blue; }");
    MESSAGE_ZR_CHECKNEEDBMP need(1);
    need.imageName = "tudo.png";
    exec(need);
    EXPECT_TRUE(need.needed);
    MESSAGE_ZR_GETIMPINF info(1);
    info.info3 = 5;
    exec(info);
    EXPECT_EQ(info.info1 + info.info3 + info.info8, 0);
    auto* manager = dynamic_cast<TResourceManager*>(session->subHook(TTerminalMessageHook::ResourceManager));
    ASSERT_NE(manager, nullptr);
    QSignalSpy loaded(manager, &TResourceManager::bmpSetFileName);
    MESSAGE_ZR_SETBMPFILENAME file(1);
    file.fileName = "critical";
    exec(file);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(manager->pixmap().size(), QSize(32, 32));
    manager->syncRltLogo("logo.bmp");
    auto* sync = static_cast<MESSAGE_ZR_SYNCRLTLOGO*>(connection.last(MESSAGE_ZR_SYNCRLTLOGO::Code));
    ASSERT_NE(sync, nullptr);
    EXPECT_STREQ(sync->logo.c_str(), "logo.bmp");
    // A control's image from the server goes to the repository too.
    makeControl();
    const QByteArray data = pngBytes(2, 2, Qt::red);
    MESSAGE_ZR_SENDBMPBUFFER send(5);
    send.imageName = "botao.png";
    send.bytes.Assign(data.constData(), static_cast<uint32_t>(data.size()));
    exec(send);
    QPixmap p;
    EXPECT_TRUE(app->imageRepository()->loadPixmap(&p, "BOTAO.png"));
}

} // namespace
