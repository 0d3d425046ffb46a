// The form's window: title and main-window role, activation, close requests, Escape, and the input
// that the window's hook holds back while it waits and replays afterwards.
#include "windowstest.h"

#include "lib_base/assertion.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QCheckBox>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct WindowTest : ::testing::Test {
    TApplication& app = testApp();
    TEventBuffer buffer;
    FakeWindowHook hook{&buffer};
    std::unique_ptr<TWindow> window;

    void SetUp() override {
        app.setMainWindow(nullptr);
        window = std::make_unique<TWindow>(&hook, nullptr, windowFlags());
    }
    void TearDown() override {
        window.reset();
        buffer.clear();
    }
    static Qt::WindowFlags windowFlags() { return Qt::Window; }
    void showActive() {
        window->resize(300, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    }
};

TEST_F(WindowTest, TitleBackgroundAndTheOnlyMainWindow) {
    EXPECT_EQ(window->windowTitle(), "Sessao");
    EXPECT_EQ(window->palette().color(window->backgroundRole()), QColor(Qt::white));
    EXPECT_EQ(app.mainWindow(), window.get());
    EXPECT_FALSE(window->windowIcon().isNull());  // the brand's icon
    try {
        TWindow second(&hook, nullptr, Qt::Window);
        FAIL() << "a second window was built";
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.text(), "ERR0020: Erro no programa: Somente pode haver 1(um) objeto tipo TWindow por programa.");
        EXPECT_EQ(e.line(), 817);
    }
    EXPECT_EQ(app.mainWindow(), window.get());
    window.reset();
    EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST_F(WindowTest, ActivationRunsOnTheNextTurnOfTheLoop) {
    QSignalSpy activated(window.get(), &TWindow::onActivate);
    window->startActivation();
    EXPECT_EQ(activated.count(), 0);
    EXPECT_TRUE(waitFor([&] { return activated.count() == 1; })) << "activated.count()";
    deliverPosted();
    EXPECT_EQ(activated.count(), 1);
}

// The exposure of a window being shown is handed out in the same turn of the loop as the call that
// showed it when the platform had other window events waiting (here: another window shown just
// before): the whole form would be painted before its activation (and ZR_FORMSTART) ran. The
// exposure waits for the activation, and the window is still painted.
TEST_F(WindowTest, ActivationComesBeforeTheFirstPaint) {
    struct Order : QObject {
        std::vector<std::string> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && (seen.empty() || seen.back() != "paint")) seen.push_back("paint");
            return false;
        }
    } order;
    window->resize(300, 200);
    window->installEventFilter(&order);
    QObject::connect(window.get(), &TWindow::onActivate, &order, [&] { order.seen.push_back("activate"); });
    QWidget other;
    other.resize(100, 100);
    other.show();
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            window->show();
            window->startActivation();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(waitFor([&] { return order.seen.size() >= 2; }));
    EXPECT_EQ(order.seen, (std::vector<std::string>{"activate", "paint"}));
}

TEST_F(WindowTest, CloseRequestsGoToTheServerAndTheWindowStays) {
    showActive();
    hook.input.blockInput(false, "test");
    QSignalSpy sysClose(window.get(), &TWindow::onSysClose);
    QSignalSpy focus(window.get(), &TWindow::focusChange);
    // the close button
    window->close();
    EXPECT_EQ(sysClose.count(), 1);
    EXPECT_TRUE(window->isVisible());
    ASSERT_GE(focus.count(), 1);
    EXPECT_FALSE(focus.last().at(0).toBool());
    // Escape without the server's consent is swallowed
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(sysClose.count(), 1);
    window->setEscapeCloses(true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(sysClose.count(), 2);
    EXPECT_TRUE(window->isVisible());
    // the server's close (ZR_FORMEND) closes through onClose
    QSignalSpy closed(window.get(), &TWindow::onClose);
    window->requestClose();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(window->closeRequested());
}

TEST_F(WindowTest, BlockedWindowCannotBeClosed) {
    showActive();
    QSignalSpy sysClose(window.get(), &TWindow::onSysClose);
    window->close();  // blocked until the form starts
    EXPECT_EQ(sysClose.count(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, StateChangesAreReported) {
    QSignalSpy state(window.get(), &TWindow::windowStateChange);
    showActive();
    ASSERT_GE(state.count(), 1);
    EXPECT_EQ(state.first().at(0).value<Qt::WindowStates>(), Qt::WindowNoState);
    window->showMinimized();
    EXPECT_TRUE(waitFor([&] { return !state.isEmpty() && state.last().at(0).value<Qt::WindowStates>() == Qt::WindowMinimized; }));
}

struct InputTest : WindowTest {
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        auto* layout = new QVBoxLayout(window.get());
        first = new QLineEdit(window.get());
        second = new QLineEdit(window.get());
        layout->addWidget(first);
        layout->addWidget(second);
        showActive();
        first->setFocus();
        EXPECT_TRUE(waitFor([&] { return app.focusedWidget() == first; })) << "app.focusedWidget()";
    }
    // As a form's window does, a focus that moves into `second` makes the window wait for the
    // server's answer to its report (given by the test with blockInput false).
    struct FocusReport : QObject {
        TWindowInput* input = nullptr;
        int reports = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusIn) {
                ++reports;
                input->blockInput(true, "TMessageHook::SendMessage");
            }
            return false;
        }
    } focusReport;
    void reportFocusOf(QWidget* w) {
        focusReport.input = &hook.input;
        w->installEventFilter(&focusReport);
    }
};

TEST_F(InputTest, TypeAheadBeforeTheFormStartsIsReplayedInOrder) {
    ASSERT_TRUE(hook.input.isBlocked());  // a new window holds its input until the form has started
    QTest::keyClicks(first, "abc");
    QTest::keyClick(first, Qt::Key_Left);
    QTest::keyClick(first, Qt::Key_Delete);
    QTest::keyClicks(first, "d");
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(buffer.size(), 6u);  // the Delete key is kept with the others
    EXPECT_TRUE(hook.input.blockInput(false, "FormStartedEvent()"));
    // the held Delete is the field's edit at the replay: it deletes the "c"
    EXPECT_TRUE(waitFor([&] { return first->text() == QString("abd"); })) << "first->text()";
    EXPECT_EQ(second->text(), "");
    EXPECT_TRUE(buffer.isEmpty());
    // unblocked: typing goes straight through
    QTest::keyClicks(first, "e");
    EXPECT_EQ(first->text(), "abde");
}

// A letter typed while the window waits, with the focus on a widget that takes no letters (where a
// lone letter is a button's mnemonic), is kept as the key pressed - the toolkit's shortcut check
// is claimed - and means at the replay what it means where it lands then: in the field that has
// the focus by then, it is the field's character, and no button is clicked. With nothing held the
// same letter on the check box is the mnemonic. The keys come the window system's way (the
// shortcut check first), as a person's do.
TEST_F(InputTest, AHeldLetterIsTheKeyPressedAndMeansWhatItMeansWhereItLands) {
    auto* box = new QCheckBox(QStringLiteral("Ativo"), window.get());
    window->layout()->addWidget(box);
    int clicks = 0;
    auto* mnemonic = new QShortcut(QKeySequence(Qt::Key_C), window.get());
    mnemonic->setContext(Qt::WindowShortcut);
    QObject::connect(mnemonic, &QShortcut::activated, [&] { ++clicks; });
    hook.input.blockInput(false, "FormStartedEvent()");
    box->setFocus();
    ASSERT_TRUE(waitFor([&] { return app.focusedWidget() == box; }));
    hook.input.blockInput(true, "TMessageHook::SendMessage");
    QTest::keyClick(window->windowHandle(), Qt::Key_C);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(buffer.size(), 1u);
    // the focus back in the field (as a held Shift+Tab's replay puts it), then the answer
    first->setFocus();
    ASSERT_TRUE(waitFor([&] { return app.focusedWidget() == first; }));
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return first->text() == QStringLiteral("c"); })) << first->text().toStdString();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(buffer.isEmpty());
    box->setFocus();
    ASSERT_TRUE(waitFor([&] { return app.focusedWidget() == box; }));
    QTest::keyClick(window->windowHandle(), Qt::Key_C);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(first->text(), QStringLiteral("c"));
}

TEST_F(InputTest, InputDuringAWaitKeepsItsOrderBehindTheReplay) {
    reportFocusOf(second);
    hook.input.blockInput(false, "FormStartedEvent()");
    hook.input.blockInput(true, "TMessageHook::SendMessage");
    QTest::keyClicks(first, "12");
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::keyClicks(second, "3");
    EXPECT_EQ(app.focusedWidget(), first);  // the click was held back too
    EXPECT_EQ(buffer.size(), 5u);           // the release with its press
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    // the end of the wait delivers the keys to the field they were typed in, then the click, which
    // moves the focus and makes the window wait for its report; the key after the click waits for
    // that answer
    EXPECT_TRUE(waitFor([&] { return first->text() == QString("12"); })) << "first->text()";
    EXPECT_EQ(app.focusedWidget(), second);
    EXPECT_EQ(buffer.size(), 1u);
    deliverPosted();
    EXPECT_EQ(buffer.size(), 1u);
    // the round trip the click started (its focus report) ends: the key follows
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return second->text() == QString("3"); })) << "second->text()";
    EXPECT_EQ(first->text(), "12");
    EXPECT_FALSE(buffer.hasReplayCopies());
}

// A click the window took in while it waited is replayed when the wait is over, whatever the
// widget (a tab bar changes its tab on the press): the press, then its release, once each and in
// that order - also when the release came after the wait, while the replay was still due. A
// button's replayed click is its animated click, once.
TEST_F(InputTest, AClickHeldDuringAWaitIsReplayedWhole) {
    struct Seen : QObject {
        std::string kinds;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) kinds += 'P';
            if (e->type() == QEvent::MouseButtonRelease) kinds += 'R';
            return false;
        }
    } seen;
    hook.input.blockInput(false, "FormStartedEvent()");
    auto* tabs = new QTabBar(window.get());
    tabs->addTab("Um");
    tabs->addTab("Dois");
    tabs->setGeometry(5, 150, 200, 30);
    tabs->show();
    tabs->installEventFilter(&seen);
    for (const bool releaseAfterTheWait : {false, true, false}) {
        SCOPED_TRACE(releaseAfterTheWait);
        seen.kinds.clear();
        const int wanted = tabs->currentIndex() == 0 ? 1 : 0;
        const QPoint at = tabs->tabRect(wanted).center();
        hook.input.blockInput(true, "TMessageHook::SendMessage");
        QTest::mousePress(tabs, Qt::LeftButton, {}, at);
        if (!releaseAfterTheWait) QTest::mouseRelease(tabs, Qt::LeftButton, {}, at);
        EXPECT_EQ(seen.kinds, "");
        hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");  // posts the replay
        if (releaseAfterTheWait) QTest::mouseRelease(tabs, Qt::LeftButton, {}, at);
        EXPECT_TRUE(waitFor([&] { return tabs->currentIndex() == wanted && seen.kinds == "PR"; }))
            << seen.kinds << " tab " << tabs->currentIndex();
        EXPECT_TRUE(buffer.isEmpty());
    }
    auto* button = new TButton(window.get());
    button->setGeometry(220, 150, 60, 24);
    button->show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    hook.input.blockInput(true, "TMessageHook::SendMessage");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return clicks.count() == 1 && !button->isDown(); }));
    deliverPosted();  // the click is over: no second one
    EXPECT_EQ(clicks.count(), 1);
}

// Keys held across field changes: the replay goes one key at a time and stops at the key that made
// the window wait again (Tab moved the focus and reported it); what the user typed meanwhile, and
// what comes after the answer but before the replay has run, goes behind what is held.
TEST_F(InputTest, KeysHeldAcrossAFocusChangeKeepTheirOrder) {
    reportFocusOf(second);
    hook.input.blockInput(false, "FormStartedEvent()");
    hook.input.blockInput(true, "TMessageHook::SendMessage");
    QTest::keyClicks(first, "ab");
    QTest::keyClick(first, Qt::Key_Tab);
    QTest::keyClicks(first, "cd");
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return focusReport.reports == 1; }));
    EXPECT_EQ(first->text(), "ab");
    EXPECT_EQ(second->text(), "");
    QTest::keyClicks(second, "e");  // typed while the focus report waits
    EXPECT_EQ(buffer.size(), 3u);
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    QTest::keyClicks(second, "f");  // the answer came, the replay has not run yet
    EXPECT_TRUE(waitFor([&] { return second->text() == QString("cdef"); })) << second->text().toStdString();
    EXPECT_EQ(first->text(), "ab");
    EXPECT_TRUE(buffer.isEmpty());
    QTest::keyClicks(second, "g");  // nothing held: straight through
    EXPECT_EQ(second->text(), "cdefg");
}

// A double click whose first press moved the focus (and so made the window wait) is replayed as a
// double click: the word is selected, not the whole text.
TEST_F(InputTest, ADoubleClickHeldBehindItsFocusChangeStaysOne) {
    reportFocusOf(second);
    hook.input.blockInput(false, "FormStartedEvent()");
    second->setText("MARIA JOSE");
    const QPoint word(12, second->height() / 2);  // inside "MARIA"
    QTest::mousePress(second, Qt::LeftButton, {}, word);
    ASSERT_EQ(focusReport.reports, 1);
    QTest::mouseRelease(second, Qt::LeftButton, {}, word);
    QTest::mouseDClick(second, Qt::LeftButton, {}, word);
    EXPECT_FALSE(buffer.isEmpty());
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return buffer.isEmpty(); }));
    QTest::keyClicks(second, "ANA");
    EXPECT_EQ(second->text(), "ANA JOSE");
}

TEST_F(InputTest, NestedBlocksReleaseOnlyAtZero) {
    hook.input.blockInput(false, "start");
    EXPECT_FALSE(hook.input.blockInput(true, "a"));
    EXPECT_TRUE(hook.input.blockInput(true, "b"));
    QTest::keyClicks(first, "x");
    hook.input.blockInput(false, "b");
    deliverPosted();
    EXPECT_EQ(first->text(), "");
    hook.input.blockInput(false, "a");
    EXPECT_TRUE(waitFor([&] { return first->text() == QString("x"); })) << "first->text()";
    EXPECT_FALSE(hook.input.blockInput(false, "extra"));  // never below 0
    EXPECT_EQ(hook.input.blockCount(), 0u);
}

TEST_F(InputTest, AnEndedFormKeepsItsInputLocked) {
    hook.input.blockInput(false, "start");
    hook.input.lockForGood();
    QTest::keyClicks(first, "zz");
    deliverPosted();
    EXPECT_EQ(first->text(), "");
    QSignalSpy sysClose(window.get(), &TWindow::onSysClose);
    window->close();
    EXPECT_EQ(sysClose.count(), 0);
    hook.input.flushInputBuffer();  // the session's replay does nothing for an ended form
    deliverPosted();
    EXPECT_EQ(first->text(), "");
}

// The session hook's replay after a round trip of the server's (its meter, a refresh) while the
// window still waits leaves what was held where it is: typed after what the window waits for, it
// goes once the answer has come, one event at a time, each waiting for the answers of what the
// one before it sent (the click's focus report here) - as the person's input would have gone had
// the server answered at once.
TEST_F(InputTest, SessionReplayWaitsForTheWindowsAnswers) {
    reportFocusOf(second);
    hook.input.blockInput(false, "start");
    hook.input.blockInput(true, "wait");
    QTest::keyClicks(first, "k");
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::keyClicks(first, "l");
    hook.input.flushInputBuffer();
    EXPECT_EQ(buffer.size(), 4u);  // the key, the click's press and release, the key
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(focusReport.reports, 0);
    // the end of the wait replays the key into the field that has the focus and the click onto
    // the widget under it, which takes the focus and makes the window wait for its report: "l"
    // waits for that answer, and the session's replay meanwhile leaves it held
    hook.input.blockInput(false, "wait");
    EXPECT_TRUE(waitFor([&] { return focusReport.reports == 1; }));
    EXPECT_EQ(first->text(), "k");
    EXPECT_EQ(app.focusedWidget(), second);
    hook.input.flushInputBuffer();
    EXPECT_EQ(buffer.size(), 1u);
    EXPECT_EQ(second->text(), "");
    hook.input.blockInput(false, "report");
    EXPECT_TRUE(waitFor([&] { return second->text() == QString("l"); })) << "second";
    EXPECT_EQ(first->text(), "k");
}

TEST_F(InputTest, AButtonReleasedDuringAWaitStillClicks) {
    hook.input.blockInput(false, "start");
    auto* button = new TButton(window.get());
    button->setGeometry(200, 5, 60, 24);
    button->show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // the press goes through and starts a round trip (a focus report, say); the release comes in
    // while the window waits
    QTest::mousePress(button, Qt::LeftButton);
    hook.input.blockInput(true, "TMessageHook::SendMessage");
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    hook.input.blockInput(false, "TSendMessageReturnEvent::EventID");
    EXPECT_TRUE(waitFor([&] { return clicks.count() == 1; }));
}

TEST_F(WindowTest, KeysForAWindowWithoutFocusWidgetReachTheWindow) {
    showActive();
    window->setEscapeCloses(true);
    QSignalSpy sysClose(window.get(), &TWindow::onSysClose);
    QTest::keyClick(window.get(), Qt::Key_Escape);  // held back: the form has not started
    EXPECT_EQ(sysClose.count(), 0);
    hook.input.blockInput(false, "FormStartedEvent()");
    EXPECT_TRUE(waitFor([&] { return sysClose.count() == 1; }));
    EXPECT_TRUE(buffer.isEmpty());
}

// A control hook without a widget: only its place in the window's registration counts.
class BareControl : public TObjectHook {
public:
    using TObjectHook::TObjectHook;
    QWidget* widget() const override { return nullptr; }
    QObject* object() const override { return nullptr; }
    void connectSignals() override {}
};

// The registered controls (whose coordinates go out before every report) keep their order through
// repeated registrations, unregistrations, freed controls and the packing of the list.
TEST(WindowRegistration, OrderSurvivesUnregisteringFreeingAndPacking) {
    testApp();
    TWindowHook window(100, nullptr, nullptr);
    std::vector<BareControl*> controls;
    for (int i = 0; i < 1000; ++i) controls.push_back(new BareControl(uint16_t(101 + i), &window, nullptr));
    auto ids = [&] {
        std::vector<int> v;
        for (const QPointer<TObjectHook>& c : window.registeredControls())
            if (c) v.push_back(c->objectId());
        return v;
    };
    for (int i = 0; i < 10; ++i) window.registerControl(controls[i]);
    window.registerControl(controls[3]);  // once only
    EXPECT_EQ(ids(), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
    window.unregisterControl(controls[2]);
    window.unregisterControl(controls[5]);
    window.unregisterControl(controls[5]);
    window.registerControl(controls[2]);  // back, at the end
    delete controls[7];                   // a freed control leaves through its parent's child event
    EXPECT_EQ(ids(), (std::vector<int>{101, 102, 104, 105, 107, 109, 110, 103}));
    // Many in and most out again: the list is packed on the way and keeps the order of the rest.
    for (int i = 10; i < 1000; ++i) window.registerControl(controls[i]);
    for (int i = 10; i < 990; ++i) window.unregisterControl(controls[i]);
    EXPECT_LT(window.registeredControls().size(), 100u);
    EXPECT_EQ(ids(), (std::vector<int>{101, 102, 104, 105, 107, 109, 110, 103, 1091, 1092, 1093, 1094, 1095, 1096,
                                       1097, 1098, 1099, 1100}));
}

}  // namespace
