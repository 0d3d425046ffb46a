// The session input buffer in both modes (keys held in 4GL mode, buffered clicks replayed only onto
// their own widget in forms mode), and the event filter's 4GL main window and blocked widgets, with
// stand-ins for the 4GL screens.
#include "tests/remote/app/apptest.h"
#include "remote/input/closerule.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/eventfilter.h"
#include "remote/input/fourgl.h"
#include "remote/utils/toolkitprivate.h"
#include "tests/support/qtpump.h"
#include "tests/support/twofields.h"

#include <QAction>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcutEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Stand-in for the 4GL application object: its actions are bound to F5 and Ctrl+S.
class FakeFourGLApplication : public QObject, public T4GLActionWindow {
public:
    explicit FakeFourGLApplication(TEventBuffer* buffer) { attachInputBuffer(buffer, this); }
    bool hasActionFor(const QKeySequence& key) const override {
        return key == QKeySequence(Qt::Key_F5) || key == QKeySequence(Qt::CTRL | Qt::Key_S);
    }
    std::vector<QKeySequence> ran;

protected:
    bool event(QEvent* e) override {
        if (e->type() != TFlush4GLAccelEvent::kType) return QObject::event(e);
        ran.push_back(static_cast<TFlush4GLAccelEvent*>(e)->key());
        return true;
    }
};

// Stand-in for a 4GL main window that holds its input while it waits for the server.
class FakeFourGLMainWindow : public QWidget, public T4GLInputHolder {
public:
    bool busy = false;
    std::vector<QEvent::Type> held;
    bool holdInputWhileBusy(QEvent* event) override {
        if (!busy) return false;
        held.push_back(event->type());
        return true;
    }
};

// Notes what reaches a widget.
class Recorder : public QObject {
public:
    std::vector<QString> seen;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress)
            seen.push_back(QKeySequence(static_cast<QKeyEvent*>(e)->keyCombination()).toString());
        else if (e->type() == QEvent::Shortcut)
            seen.push_back(QStringLiteral("shortcut ") + static_cast<QShortcutEvent*>(e)->key().toString());
        else if (e->type() == QEvent::MouseButtonPress)
            seen.push_back(QStringLiteral("press"));
        return false;
    }
};

struct InputBuffer : ::testing::Test {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    TEventBuffer buffer;
    QLineEdit edit;
    Recorder recorder;

    void SetUp() override {
        edit.show();
        app->setFocusedWidget(&edit);
        edit.installEventFilter(&recorder);
    }
    void key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, code, mods, text);
        buffer.add(&e);
    }
    void shortcut(const QKeySequence& seq) {
        QShortcutEvent e(seq, false);
        buffer.add(&e);
    }
    void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

// A held key is replayed as if pressed at the replay, where it lands then: the widget with the focus
// may claim it (a line edit takes letters and Ctrl+X, its cut), otherwise a shortcut bound to it
// runs (F5; a letter where no field takes it), otherwise it goes to the focus widget. None is
// dropped; an action that makes the program wait stops the replay, and the keys behind it follow
// the next replay.
TEST_F(InputBuffer, AHeldKeyMeansWhatItMeansWhereItLandsAtTheReplay) {
    FakeFourGLApplication fourGL(&buffer);
    EXPECT_EQ(buffer.mode(), TEventBuffer::FourGLMode);
    EXPECT_EQ(buffer.actionWindow(), &fourGL);
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* option = new QPushButton(QStringLiteral("Novo"), &window);
    option->move(0, 40);
    Recorder fieldRecorder;
    field->installEventFilter(&fieldRecorder);
    std::vector<QString> ran;
    bool waiting = false;
    for (const QKeySequence& k : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_X)}) {
        auto* action = new QAction(&window);
        action->setShortcut(k);
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, &window, [&ran, &waiting, k] {
            ran.push_back(k.toString());
            waiting = k == QKeySequence(Qt::Key_F5);  // the program waits for the server
        });
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    app->setFocusedWidget(field);

    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    key(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    key(Qt::Key_F5);
    key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    // Only keys and shortcuts are kept in 4GL mode (Delete among them: see HeldDelete).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_FALSE(buffer.add(&press));
    ASSERT_EQ(buffer.size(), 5u);

    const auto mustWait = [&] { return waiting; };
    buffer.flush(true, mustWait);
    // the field took the letter and its Ctrl+X; F5 ran its action, which stopped the replay
    EXPECT_EQ(fieldRecorder.seen, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("Ctrl+X")}));
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("F5")}));
    EXPECT_EQ(buffer.size(), 1u);
    waiting = false;
    buffer.flush(true, mustWait);
    EXPECT_EQ(field->text(), QStringLiteral("anb"));
    EXPECT_TRUE(buffer.isEmpty());

    // Where no field has the focus (a menu's option), the letter is the shortcut bound to it.
    option->setFocus();
    app->setFocusedWidget(option);
    key(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    buffer.flush(true, mustWait);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("F5"), QStringLiteral("N")}));
    EXPECT_EQ(field->text(), QStringLiteral("anb"));
}

// Text an input method committed while the input was held (a dead-key accent) keeps its place
// among the keys and is replayed as a key with that text, in 4GL mode and in window mode alike;
// text still being composed is not kept.
TEST_F(InputBuffer, CommittedTextKeepsItsPlaceAmongTheKeys) {
    auto typeAhead = [&] {
        key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QInputMethodEvent composing(QStringLiteral("~"), {});
        EXPECT_FALSE(buffer.add(&composing));
        QInputMethodEvent committed;
        committed.setCommitString(QString::fromLatin1("\xE3"));
        EXPECT_TRUE(buffer.add(&committed));
        key(Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
        EXPECT_EQ(buffer.size(), 3u);
        buffer.flush(true);
        settle();
        EXPECT_TRUE(buffer.isEmpty());
    };
    typeAhead();  // window mode
    EXPECT_EQ(edit.text(), QString::fromLatin1("a\xE3o"));
    {
        FakeFourGLApplication fourGL(&buffer);
        typeAhead();
    }
    EXPECT_EQ(edit.text(), QString::fromLatin1("a\xE3o" "a\xE3o"));
}

TEST_F(InputBuffer, ABoundShortcutRunsItsActionAnUnboundOneGoesToTheFocusWidget) {
    FakeFourGLApplication fourGL(&buffer);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    buffer.flush(true);
    EXPECT_TRUE(buffer.isEmpty());
    settle();
    EXPECT_EQ(fourGL.ran, (std::vector<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S)}));
    EXPECT_EQ(recorder.seen, (std::vector<QString>{QStringLiteral("shortcut Ctrl+Q"), QStringLiteral("C")}));
}

TEST_F(InputBuffer, WithoutFocusWidgetOrActionWindowTheReplayWaits) {
    auto fourGL = std::make_unique<FakeFourGLApplication>(&buffer);
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    app->setFocusedWidget(nullptr);
    buffer.flush(true);
    EXPECT_EQ(buffer.size(), 1u);
    app->setFocusedWidget(&edit);
    fourGL.reset();
    EXPECT_EQ(buffer.actionWindow(), nullptr);
    buffer.flush(true);
    EXPECT_EQ(buffer.size(), 1u);
}

// A key held while a box had the focus (the silent-server question), replayed once the box has gone
// but before the window under it has the focus back: it waits for a shown widget, in both kinds of
// replay, instead of going to the hidden box.
TEST_F(InputBuffer, AHeldKeyWaitsWhileTheFocusIsStillOnABoxThatHasGone) {
    for (const bool fourGLMode : {false, true}) {
        SCOPED_TRACE(fourGLMode ? "4GL replay" : "forms replay");
        TEventBuffer held;
        std::unique_ptr<FakeFourGLApplication> fourGL;
        if (fourGLMode) fourGL = std::make_unique<FakeFourGLApplication>(&held);
        QWidget box;
        auto* no = new QPushButton(QStringLiteral("N\u00e3o"), &box);
        Recorder onTheBox;
        no->installEventFilter(&onTheBox);
        box.show();
        QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        held.add(&one);
        app->setFocusedWidget(no);
        box.hide();
        held.flush(true);
        EXPECT_EQ(held.size(), 1u);
        EXPECT_TRUE(onTheBox.seen.empty());
        app->setFocusedWidget(&edit);
        recorder.seen.clear();
        held.flush(true);
        EXPECT_EQ(held.size(), 0u);
        EXPECT_EQ(recorder.seen, std::vector<QString>{QStringLiteral("1")});
    }
}

TEST_F(InputBuffer, InputToAMainWindowThatHoldsItIsNotDelivered) {
    FakeFourGLMainWindow window;
    auto* child = new QLineEdit(&window);
    Recorder childRecorder;
    child->installEventFilter(&childRecorder);
    window.show();
    QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);

    // a dead-key accent arrives as the input method's committed text: held like the keys
    QInputMethodEvent accent;
    accent.setCommitString(QString::fromLatin1("\xE3"));

    window.busy = true;
    QApplication::sendEvent(child, &k);
    QApplication::sendEvent(child, &press);
    QApplication::sendEvent(child, &accent);
    EXPECT_EQ(window.held,
              (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::InputMethod}));
    EXPECT_TRUE(childRecorder.seen.empty());
    EXPECT_TRUE(child->text().isEmpty());

    window.busy = false;
    QApplication::sendEvent(child, &k);
    EXPECT_EQ(child->text(), QStringLiteral("x"));
    EXPECT_EQ(window.held.size(), 3u);
}

// A buffered click goes only to the widget it was aimed at, where it lands on that widget; a dialog
// opened over the spot in the meantime does not get it.
TEST_F(InputBuffer, ABufferedClickIsReplayedOnlyOntoItsOwnWidget) {
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    auto* first = new QPushButton(QStringLiteral("first"), &window);
    first->setGeometry(10, 10, 80, 30);
    window.show();
    int firstClicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
    const QPoint global = first->mapToGlobal(QPoint(20, 10));
    ASSERT_EQ(QApplication::widgetAt(global), first);
    // (a whole click: the press and its release)
    auto pressAt = [&](QWidget* receiver) {
        QMouseEvent press(QEvent::MouseButtonPress, receiver->mapFromGlobal(QPointF(global)), QPointF(global),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&press, receiver));
        QMouseEvent release(QEvent::MouseButtonRelease, receiver->mapFromGlobal(QPointF(global)), QPointF(global),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&release, receiver));
    };

    pressAt(first);
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // (the click's exchange with the server makes the window wait)
    buffer.flush(true, [&] { return firstClicks > 0; });
    EXPECT_EQ(firstClicks, 1);      // the click is the step after the press's focus
    EXPECT_EQ(buffer.size(), 1u);   // and what follows waits for it

    // The round trip opened a dialog whose button lies where the user clicked.
    buffer.clear();
    pressAt(first);
    QWidget dialog;
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setGeometry(window.geometry());
    auto* other = new QPushButton(QStringLiteral("other"), &dialog);
    other->setGeometry(first->geometry());
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    dialog.show();
    dialog.raise();
    ASSERT_EQ(QApplication::widgetAt(global), other);
    buffer.flush(true);
    EXPECT_TRUE(buffer.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(other->isDown());
    EXPECT_FALSE(first->isDown());
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(firstClicks, 1);

    // A receiver that is gone takes nothing.
    dialog.hide();
    auto* gone = new QPushButton(&window);
    gone->setGeometry(first->geometry());
    gone->show();
    pressAt(gone);
    delete gone;
    buffer.flush(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(first->isDown());
    EXPECT_EQ(firstClicks, 1);

    // The screen place the press carries disagrees with its place on the widget (a busy window
    // system gave a press on a form's last field the screen place of a field 300 pixels away): the
    // place on the widget counts, and the click is the widget's.
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), QPointF(global) - QPointF(300, 150),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&press, first));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), QPointF(global) - QPointF(300, 150),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&release, first));
    }
    buffer.flush(true);
    EXPECT_TRUE(pumpUntil([&] { return firstClicks == 2; }, std::chrono::seconds(5)));

    // A held press whose release has not come yet (the button still held down as the replay reaches
    // it) is no click yet: it puts the button down, and its release, held after it, clicks once.
    buffer.clear();
    {
        QMouseEvent press(QEvent::MouseButtonPress, first->mapFromGlobal(QPointF(global)), QPointF(global),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&press, first));
    }
    buffer.flush(true);
    EXPECT_TRUE(first->isDown());
    EXPECT_EQ(firstClicks, 2);
    {
        QMouseEvent release(QEvent::MouseButtonRelease, first->mapFromGlobal(QPointF(global)), QPointF(global),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&release, first));
    }
    buffer.flush(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(first->isDown());
    EXPECT_EQ(firstClicks, 3);
}

// Held clicks, one after the other, each replayed with the screen place it was made at: a control
// that finds its part under the release's screen place (the work-time marks) marks the one the
// person released on, not where the next held click was made.
TEST_F(InputBuffer, EachHeldClickKeepsItsOwnPlaceOnTheScreen) {
    QWidget window;
    window.setGeometry(100, 100, 300, 100);
    auto* marks = new QWidget(&window);
    marks->setGeometry(10, 10, 120, 60);
    auto* other = new QWidget(&window);
    other->setGeometry(150, 10, 120, 60);
    window.show();
    struct Places : QObject {
        std::vector<std::pair<QEvent::Type, QPoint>> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
                seen.emplace_back(e->type(), static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return false;
        }
    } onMarks, onOther;
    marks->installEventFilter(&onMarks);
    other->installEventFilter(&onOther);
    const QPoint a = marks->mapToGlobal(QPoint(30, 20)), b = other->mapToGlobal(QPoint(90, 40));
    for (const auto& [widget, at] : {std::pair<QWidget*, QPoint>{marks, a}, {other, b}})
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, widget->mapFromGlobal(QPointF(at)), QPointF(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            ASSERT_TRUE(buffer.add(&e, widget));
        }
    buffer.flush(true);
    EXPECT_TRUE(buffer.isEmpty());
    using Seen = std::vector<std::pair<QEvent::Type, QPoint>>;
    EXPECT_EQ(onMarks.seen, (Seen{{QEvent::MouseButtonPress, a}, {QEvent::MouseButtonRelease, a}}));
    EXPECT_EQ(onOther.seen, (Seen{{QEvent::MouseButtonPress, b}, {QEvent::MouseButtonRelease, b}}));
}

// A held press replayed while a pop-up is open that it was not made in (the menu a press replayed
// before it opened): the pop-up has the pointer, as it had the person's press made with the pop-up
// open, and takes the press and closes; the press goes on to the field it was made on only where
// the platform passes such a press on (not on X11). Replayed straight to the field, it gave the
// field the focus with the menu still open, where the person's press had only closed the menu.
TEST_F(InputBuffer, APressReplayedWhileAPopupIsOpenGoesToThePopup) {
    QWidget window;
    window.setGeometry(100, 100, 300, 150);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 90, 120, 24);
    auto* other = new QLineEdit(&window);
    other->setGeometry(150, 90, 120, 24);
    window.show();
    window.activateWindow();
    other->setFocus();
    QMenu menu;
    menu.addAction(QStringLiteral("Contar"));
    menu.popup(window.mapToGlobal(QPoint(150, 5)));
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activePopupWidget() == &menu; }, std::chrono::seconds(5)));
    const QPoint at(20, 12);
    const QPointF global(field->mapToGlobal(at));
    ASSERT_FALSE(menu.geometry().contains(global.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    ASSERT_TRUE(buffer.add(&press, field));
    ASSERT_TRUE(buffer.add(&release, field));
    buffer.flush(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(window.focusWidget() == field, toolkit::replaysPressOutsidePopup());
}

// The person double-clicks a field while the replay delivers a click they made earlier elsewhere
// (held during a wait, replayed between the two presses): the toolkit still tells the second press
// for a double click, as it would without the replay. A replayed press that stood for the real
// mouse moved the mouse's last press away and the double click came out as two clicks.
TEST_F(InputBuffer, AClickReplayedBetweenThePressesOfADoubleClickLeavesItADoubleClick) {
    buffer.setMode(TEventBuffer::WindowMode);
    QWidget window;
    window.setGeometry(100, 100, 300, 100);
    auto* earlier = new QLineEdit(QStringLiteral("PEDRO SILVA"), &window);
    earlier->setGeometry(10, 10, 120, 30);
    auto* name = new QLineEdit(QStringLiteral("MARIA JOSE"), &window);
    name->setGeometry(150, 10, 120, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* top = window.windowHandle();
    const QPoint onName = name->mapTo(&window, QPoint(12, 15));
    const QPoint onEarlier = earlier->mapTo(&window, QPoint(12, 15));
    auto live = [&](QEvent::Type type, ulong at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            top, at, QPointF(onName), QPointF(top->mapToGlobal(onName)), held, Qt::LeftButton, type);
    };
    int doubleClicks = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonDblClick) ++*n;
            return false;
        }
    } counter(&doubleClicks);
    name->installEventFilter(&counter);

    const ulong t0 = 1000000;
    live(QEvent::MouseButtonPress, t0);
    live(QEvent::MouseButtonRelease, t0 + 10);
    // the click on the other field, held and now replayed
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, QPointF(earlier->mapFrom(&window, onEarlier)), QPointF(top->mapToGlobal(onEarlier)),
                      Qt::LeftButton, held, Qt::NoModifier);
        ASSERT_TRUE(buffer.add(&e, earlier));
    }
    buffer.flush(true);
    EXPECT_TRUE(buffer.isEmpty());
    live(QEvent::MouseButtonPress, t0 + 80);
    live(QEvent::MouseButtonRelease, t0 + 90);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(name->selectedText(), QStringLiteral("MARIA"));
}

// A held click on a list's viewport gives the focus to the list, as the click itself would have;
// a click on a widget that takes no focus inside one that has it leaves the focus where it is.
TEST_F(InputBuffer, AReplayedClickGivesTheFocusAsTheClickWould) {
    buffer.setMode(TEventBuffer::WindowMode);
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 120, 30);
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("one"), QStringLiteral("two")});
    list->setGeometry(150, 10, 120, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    auto click = [&](QWidget* on, QPoint at) {
        const QPointF global = on->mapToGlobal(QPointF(at));
        ASSERT_EQ(QApplication::widgetAt(global.toPoint()), on);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            ASSERT_TRUE(buffer.add(&e, on));
        }
        buffer.flush(true);
    };
    ASSERT_EQ(list->viewport()->focusPolicy(), Qt::NoFocus);
    click(list->viewport(), QPoint(20, 5));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 0);

    auto* label = new QLabel(QStringLiteral("x"), field);
    label->setGeometry(2, 2, 20, 20);
    label->show();
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    click(label, QPoint(5, 5));
    EXPECT_TRUE(field->hasFocus());
}

TEST(BlockedWidgets, AnEntryLeavesWithItsWidgetAndUnblockingRemovesEveryRepeat) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    auto* parent = new QWidget;
    auto* child = new QWidget(parent);
    app->blockWidgetTree(parent);
    app->blockWidgetTree(child);   // blocked twice
    EXPECT_TRUE(app->isWidgetBlocked(child));
    app->unblockWidgetTree(child);
    EXPECT_FALSE(app->isWidgetBlocked(child));
    EXPECT_TRUE(app->isWidgetBlocked(parent));

    // Freed while blocked: a widget made later at the same address is not blocked.
    const QWidget* const address = parent;
    delete parent;
    EXPECT_FALSE(app->isWidgetBlocked(address));
}

namespace {

// Stand-in for a form's window: its hook takes the close (the close rule kept or refused it) or lets
// it go (the rule's Go); its own close, let through, asks the server and leaves the window as it is.
class FakeFormWindow : public QWidget, public TInputOwnerWidget {
public:
    bool hookTakesClose = false;
    int offeredCloses = 0;
    int ownCloses = 0;
    bool offerInputEvent(QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        ++offeredCloses;
        if (hookTakesClose) event->ignore();
        return hookTakesClose;
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        ++ownCloses;
        event->ignore();
    }
};

// A window of the client's own that counts its closes and lets them close it.
class CountedWindow : public QWidget {
public:
    int ownCloses = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++ownCloses;
        event->accept();
    }
};

}  // namespace

// A close that reaches a window below a box of the client's own (a dialog stacked over it) is not
// the event filter's to judge: a form's window goes by what its hook says (the close rule), any
// other window by its own close. The filter used to swallow it, which the toolkit took as a close
// accepted: the window was hidden without a word to its form or its own close.
TEST(BlockedWidgets, ACloseGoesByTheCloseRuleNotByTheFilter) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    struct Case {
        const char* what;
        bool form, hookTakesClose;
        int ownCloses;
        bool staysUp;
    };
    const Case cases[] = {
        {"a form's window whose hook lets the close go", true, false, 1, true},
        {"a form's window whose hook keeps or refuses the close", true, true, 0, true},
        {"a window of the client's own", false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> window;
        FakeFormWindow* form = nullptr;
        CountedWindow* own = nullptr;
        if (c.form) {
            form = new FakeFormWindow;
            form->hookTakesClose = c.hookTakesClose;
            window.reset(form);
        } else {
            own = new CountedWindow;
            window.reset(own);
        }
        window->show();
        app->blockWidgetTree(window.get());
        ASSERT_TRUE(app->isWidgetBlocked(window.get()));
        const bool closed = window->close();
        EXPECT_EQ(closed, !c.staysUp);
        EXPECT_EQ(window->isVisible(), c.staysUp);
        EXPECT_EQ(form ? form->ownCloses : own->ownCloses, c.ownCloses);
        if (form) EXPECT_EQ(form->offeredCloses, 1);
        app->unblockWidgetTree(window.get());
    }
}

namespace {

// Deletes the widget when a key reaches it (as a key that closes a form would).
class DeleteOnKey : public QObject {
public:
    QPointer<QWidget> victim;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != victim || e->type() != QEvent::KeyPress) return false;
        delete victim.data();
        return true;
    }
};

}  // namespace

// Text the input method composed while keys read before it from the display still wait in the
// window system's queue (the client was busy while the user typed on): those keys reach the field
// first. One of them moving the focus takes the text along to the next field; one deleting the
// field drops it.
TEST(ComposedText, ComesAfterTheKeysReadBeforeIt) {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    TwoFields fields;
    ASSERT_TRUE(fields.show());
    QLineEdit* first = fields.first;
    QLineEdit* second = fields.second;
    QWindow* handle = fields.window.windowHandle();
    auto queueKey = [&](int key, const QString& text) {
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                handle, t, key, Qt::NoModifier, text);
    };
    auto commit = [](QObject* to, const QString& text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(to, &e);
    };

    queueKey(Qt::Key_A, QStringLiteral("a"));
    queueKey(Qt::Key_Space, QStringLiteral(" "));
    commit(first, QString::fromLatin1("\xE3"));
    EXPECT_EQ(first->text(), QString::fromLatin1("a \xE3"));

    queueKey(Qt::Key_Tab, QStringLiteral("\t"));
    commit(first, QString::fromLatin1("\xE9"));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(first->text(), QString::fromLatin1("a \xE3"));
    EXPECT_EQ(second->text(), QString::fromLatin1("\xE9"));

    // Nothing queued: delivered where it was sent.
    commit(first, QStringLiteral("x"));
    EXPECT_EQ(first->text(), QString::fromLatin1("a \xE3x"));

    DeleteOnKey deleter;
    deleter.victim = second;
    second->installEventFilter(&deleter);
    queueKey(Qt::Key_B, QStringLiteral("b"));
    QPointer<QLineEdit> gone(second);
    commit(second, QStringLiteral("o"));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(first->text(), QString::fromLatin1("a \xE3x"));
}

namespace {

// Where a held Delete lands at the replay, in either mode.
struct DeleteCase {
    const char* name;
    bool fourGL;
    int focus;  // 0: a field "abcd" with the cursor after "ab"; 1: a button; 2: a list
};

class HeldDelete : public ::testing::TestWithParam<DeleteCase> {};

}  // namespace

// A held Delete is kept, and replayed as an edit where the focus field takes it as one; where it
// would run the action bound to it, it is not performed, and the key held behind it still goes
// (F6, whose action runs). Where nothing claims it and no action is bound, the focus widget gets it.
TEST_P(HeldDelete, IsAnEditWhereTheFieldTakesItAndNoActionWhereItWouldRunOne) {
    const DeleteCase c = GetParam();
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    TEventBuffer buffer;
    std::unique_ptr<FakeFourGLApplication> fourGL;
    if (c.fourGL) fourGL = std::make_unique<FakeFourGLApplication>(&buffer);
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("abcd"), &window);
    auto* button = new QPushButton(QStringLiteral("B"), &window);
    button->move(0, 40);
    auto* list = new QListWidget(&window);
    list->move(0, 80);
    int deletes = 0;
    int sixes = 0;
    auto* del = new QAction(&window);
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    window.addAction(del);
    QObject::connect(del, &QAction::triggered, &window, [&] { ++deletes; });
    auto* six = new QAction(&window);
    six->setShortcut(QKeySequence(Qt::Key_F6));
    window.addAction(six);
    QObject::connect(six, &QAction::triggered, &window, [&] { ++sixes; });
    if (c.focus == 2) del->setEnabled(false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focus = c.focus == 0 ? static_cast<QWidget*>(field) : c.focus == 1 ? static_cast<QWidget*>(button) : list;
    focus->setFocus();
    app->setFocusedWidget(focus);
    field->setCursorPosition(2);
    Recorder seen;
    focus->installEventFilter(&seen);

    QKeyEvent d(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    ASSERT_TRUE(buffer.add(&d));
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    ASSERT_TRUE(buffer.add(&f6));
    buffer.flush(true);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(sixes, 1);
    EXPECT_EQ(field->text(), c.focus == 0 ? QStringLiteral("abd") : QStringLiteral("abcd"));
    const bool reached = std::find(seen.seen.begin(), seen.seen.end(), QStringLiteral("Del")) != seen.seen.end();
    EXPECT_EQ(reached, c.focus != 1);
}

INSTANTIATE_TEST_SUITE_P(BothModes, HeldDelete,
                         ::testing::Values(DeleteCase{"FormsField", false, 0}, DeleteCase{"FormsButton", false, 1},
                                           DeleteCase{"FormsList", false, 2}, DeleteCase{"FourGLField", true, 0},
                                           DeleteCase{"FourGLButton", true, 1}, DeleteCase{"FourGLList", true, 2}),
                         [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

// The 4GL program's close ends nothing (it is refused), so each one the person makes while the
// program waits is kept in its place among the keys and carried out there: two closes with a key
// between them are two refusals, the second after that key, as typed slowly.
TEST(HeldClose, OfTheProgramIsKeptEachTimeInItsPlace) {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    TEventBuffer buffer;
    FakeFourGLApplication actions(&buffer);
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    app->setFocusedWidget(field);
    QObject program;
    std::vector<QString> done;
    const auto type = [&](const char* text) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(text));
        buffer.add(&k);
    };
    const auto closeIt = [&] {
        closerule::Waits waits;
        waits.formWaits = true;
        waits.buffer = &buffer;
        const closerule::Course course = closerule::decide(&program, closerule::Door::Program, waits);
        EXPECT_EQ(course, closerule::Course::Hold);
        if (closerule::keeps(course))
            buffer.addClose(&program, [&] { done.push_back(QStringLiteral("refused after ") + field->text()); }, {},
                            /*each=*/true);
    };
    type("a");
    closeIt();
    type("b");
    closeIt();
    EXPECT_EQ(buffer.size(), 4u);
    for (int step = 0; step < 4 && !buffer.isEmpty(); ++step) buffer.flush(true);
    EXPECT_EQ(done, (std::vector<QString>{QStringLiteral("refused after a"), QStringLiteral("refused after ab")}));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    // A form's close is still carried out once: a second one is dropped.
    QObject form;
    buffer.addClose(&form, [] {});
    closerule::Waits waits;
    waits.formWaits = true;
    waits.buffer = &buffer;
    EXPECT_EQ(closerule::decide(&form, closerule::Door::Window, waits), closerule::Course::Drop);
}

// A close held among the input is carried out once, when the replay reaches it: after what was held
// before it, and the replay stops there (the close makes the window wait). A second close of the
// same form adds nothing; dropping what was typed ahead (a box that must not take it) keeps it.
TEST(HeldClose, IsCarriedOutOnceAfterWhatWasHeldBeforeIt) {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    for (const bool fourGL : {false, true}) {
        SCOPED_TRACE(fourGL ? "4GL" : "forms");
        TEventBuffer buffer;
        std::unique_ptr<FakeFourGLApplication> actions;
        if (fourGL) actions = std::make_unique<FakeFourGLApplication>(&buffer);
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        field->setFocus();
        app->setFocusedWidget(field);
        QObject form;
        std::vector<QString> done;
        auto type = [&](const char* text) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(text));
            buffer.add(&k);
        };
        type("x");
        buffer.dropTypedAhead();  // a box came: the typing goes
        type("a");
        buffer.addClose(&form, [&] { done.push_back(QStringLiteral("close ") + field->text()); });
        buffer.addClose(&form, [&] { done.push_back(QStringLiteral("second close")); });
        EXPECT_TRUE(buffer.holdsCloseOf(&form));
        type("b");
        buffer.dropTypedAhead();
        EXPECT_TRUE(buffer.holdsCloseOf(&form));
        EXPECT_EQ(buffer.size(), 1u);
        buffer.clear();
        type("a");
        buffer.addClose(&form, [&] { done.push_back(QStringLiteral("close ") + field->text()); });
        type("b");
        buffer.flush(true);
        EXPECT_EQ(done, (std::vector<QString>{QStringLiteral("close a")}));
        EXPECT_EQ(buffer.size(), 1u);  // stopped at the close
        buffer.flush(true);
        EXPECT_EQ(field->text(), QStringLiteral("ab"));
        EXPECT_EQ(done.size(), 1u);
        EXPECT_FALSE(buffer.holdsCloseOf(&form));
    }
}

// A window below a box of the client's own modal stack (a dialog stacked over it in the workspace)
// refuses the person's close, whatever the door: kept while the form waits (it is decided again
// where it lands, at the replay), brought to the question should the server be silent that long,
// dropped otherwise - and the kept close the replay reaches is dropped there should the window
// still be blocked. Nothing of it is the event filter's own.
TEST(CloseRule, AWindowBelowABoxOfTheClientsOwnRefusesTheClose) {
    QObject form;
    using D = closerule::Door;
    using C = closerule::Course;
    struct Case {
        D door;
        bool blocked, formWaits;
        qint64 silentMs;
        C course;
    };
    const qint64 limit = closerule::kSilentServerMs;
    const Case cases[] = {
        {D::Window, true, false, 0, C::Drop},     {D::SubWindow, true, false, 0, C::Drop},
        {D::Box, true, false, 0, C::Drop},        {D::Window, false, false, 0, C::Go},
        {D::SubWindow, true, true, 0, C::Hold},   {D::Window, true, false, limit, C::Ask},
        {D::Replay, true, false, 0, C::Drop},     {D::Replay, true, true, 0, C::Drop},
        {D::Replay, false, false, 0, C::Go},      {D::Replay, false, true, limit, C::Go},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.door)) + (c.blocked ? " blocked" : "") + (c.formWaits ? " waits" : "") +
                     " silent " + std::to_string(c.silentMs));
        closerule::Waits waits;
        waits.blocked = c.blocked;
        waits.formWaits = c.formWaits;
        waits.serverSilentMs = c.silentMs;
        EXPECT_EQ(closerule::decide(&form, c.door, waits), c.course);
    }
}

// The question to end the session comes where the close rule says the server has been silent too
// long, and nowhere else: `decide` asks where `bringsQuestion` says so of a form that waits for
// nothing, the question's own watch goes by `bringsQuestion` too, and a form that has ended
// brings neither. (Should the two measure the silence apart, a close at the edge would be kept
// with no question, or asked about and dropped.)
TEST(CloseRule, TheQuestionComesWhereDecideAsks) {
    QObject form;
    struct Case {
        qint64 silentMs;
        bool formWaits, formEnded;
        closerule::Course course;
        bool question;
    };
    const qint64 limit = closerule::kSilentServerMs;
    const Case cases[] = {
        {0, false, false, closerule::Course::Go, false},
        {limit - 1, false, false, closerule::Course::Go, false},
        {limit, false, false, closerule::Course::Ask, true},
        {limit * 30, false, false, closerule::Course::Ask, true},
        {limit - 1, true, false, closerule::Course::Hold, false},
        {limit, true, false, closerule::Course::Hold, true},
        {limit, false, true, closerule::Course::Drop, false},
        {limit, true, true, closerule::Course::Drop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.silentMs) + " ms silent" + (c.formWaits ? ", the form waits" : "") +
                     (c.formEnded ? ", the form has ended" : ""));
        closerule::Waits waits;
        waits.serverSilentMs = c.silentMs;
        waits.formWaits = c.formWaits;
        waits.formEnded = c.formEnded;
        EXPECT_EQ(closerule::decide(&form, closerule::Door::Window, waits), c.course);
        EXPECT_EQ(closerule::bringsQuestion(waits), c.question);
        // the silent-server question's measure: the session's silence alone
        closerule::Waits session;
        session.serverSilentMs = c.silentMs;
        EXPECT_EQ(closerule::bringsQuestion(session), closerule::decide(&form, closerule::Door::Window, session) ==
                                                          closerule::Course::Ask);
    }
}
