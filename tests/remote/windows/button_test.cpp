// Push buttons: dialog mnemonics, read-only mode, Enter without repeats, colours over images and
// the attached pop-up menu.
#include "windowstest.h"

#include "remote/hooks/objecthook.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"

#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ButtonTest : ::testing::Test {
    TApplication& app = testApp();
    std::unique_ptr<TDialog> dialog;
    TButton* button = nullptr;
    QSignalSpy* clicks = nullptr;

    void SetUp() override {
        app.setMainWindow(nullptr);
        app.setCurrentProgram(QString());
        dialog = std::make_unique<TDialog>(nullptr, Qt::Dialog);
        dialog->resize(200, 100);
        button = new TButton(dialog.get());
        button->setGeometry(10, 10, 80, 24);
        clicks = new QSignalSpy(button, &QAbstractButton::clicked);
    }
    void TearDown() override {
        delete clicks;
        dialog.reset();
        app.setCurrentProgram(QString());
    }
    void showActive() {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(waitFor([&] { return dialog->isActiveWindow(); }));
    }
    // One press of the plain key on the dialog; its animated click lands as the button comes up.
    void pressKey(Qt::Key key) {
        const int before = clicks->count();
        QTest::keyClick(dialog.get(), key);
        ASSERT_TRUE(waitFor([&] { return clicks->count() > before && !button->isDown(); }));
        deliverPosted();
    }
};

TEST_F(ButtonTest, MnemonicClicksOncePerKeyPressAlsoAfterHideAndShow) {
    button->setText("&Sim");
    showActive();
    EXPECT_EQ(button->mnemonic(), QChar('S'));
    ASSERT_NE(button->primaryShortcut(), nullptr);
    EXPECT_EQ(button->primaryShortcut()->key(), QKeySequence(Qt::Key_S));
    EXPECT_EQ(dialog->shortcutOwner()->shortcuts.size(), 1);
    pressKey(Qt::Key_S);
    EXPECT_EQ(clicks->count(), 1);
    button->hide();
    EXPECT_EQ(button->primaryShortcut(), nullptr);
    EXPECT_TRUE(dialog->shortcutOwner()->shortcuts.isEmpty());
    button->show();
    EXPECT_EQ(dialog->shortcutOwner()->shortcuts.size(), 1);
    pressKey(Qt::Key_S);
    EXPECT_EQ(clicks->count(), 2);
}

// A released button reports its click before it is repainted (the toolkit's own repaint at the
// release first painted every control lying under the button, holding the click back on a crowded
// form), and is repainted right after: by mouse, by the space bar, and released outside, where
// there is no click.
// Counts the paint events of the buttons it filters, and those that drew a button held down.
struct Paints : QObject {
    int count = 0;
    int down = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        ++count;
        if (auto* b = qobject_cast<QAbstractButton*>(o); b && b->isDown()) ++down;
        return false;
    }
    // Waits for the repaint of the press (the button drawn down), then counts afresh.
    bool settle() {
        const bool painted = waitFor([&] { return down > 0; });
        deliverPosted();
        count = down = 0;
        return painted;
    }
};

TEST_F(ButtonTest, TheClickIsReportedBeforeTheReleasedButtonIsRepainted) {
    showActive();
    Paints paints;
    button->installEventFilter(&paints);
    int paintsAtClick = -1;
    QObject::connect(button, &QAbstractButton::clicked, [&] { paintsAtClick = paints.count; });
    auto settle = [&] {
        EXPECT_TRUE(paints.settle());
        paintsAtClick = -1;
    };
    const QPoint inside(40, 12), outside(150, 80);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "space bar" : "mouse");
        if (byKey) {
            button->setFocus();
            QTest::keyPress(button, Qt::Key_Space);
        } else {
            QTest::mousePress(button, Qt::LeftButton, {}, inside);
        }
        ASSERT_TRUE(button->isDown());
        settle();
        if (byKey) QTest::keyRelease(button, Qt::Key_Space);
        else QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        EXPECT_EQ(paintsAtClick, 0);
        EXPECT_TRUE(button->updatesEnabled());
        EXPECT_TRUE(waitFor([&] { return paints.count > 0; }));
    }
    EXPECT_EQ(clicks->count(), 2);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    settle();
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFrom(dialog.get(), outside));
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(button->updatesEnabled());
    EXPECT_TRUE(waitFor([&] { return paints.count > 0; }));
    EXPECT_EQ(clicks->count(), 2);
    button->removeEventFilter(&paints);
}

// The bitmap button and the link button report their clicks before their repaint in the same way.
TEST_F(ButtonTest, TheOtherServerButtonsReportTheirClickBeforeTheirRepaint) {
    showActive();
    std::vector<QAbstractButton*> others{new TBtnBmp(dialog.get()), new THButton(dialog.get())};
    for (QAbstractButton* other : others) {
        SCOPED_TRACE(other->metaObject()->className());
        other->setGeometry(10, 50, 80, 24);
        other->show();
        other->raise();
        Paints paints;
        other->installEventFilter(&paints);
        int paintsAtClick = -1, clicked = 0;
        QObject::connect(other, &QAbstractButton::clicked, [&] {
            paintsAtClick = paints.count;
            ++clicked;
        });
        QTest::mousePress(other, Qt::LeftButton, {}, QPoint(40, 12));
        ASSERT_TRUE(other->isDown());
        EXPECT_TRUE(paints.settle());
        QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(40, 12));
        EXPECT_EQ(clicked, 1);
        EXPECT_EQ(paintsAtClick, 0);
        EXPECT_TRUE(other->updatesEnabled());
        EXPECT_TRUE(waitFor([&] { return paints.count > 0; }));
        other->removeEventFilter(&paints);
        other->hide();
    }
}

TEST_F(ButtonTest, NoShortcutWithoutMnemonicOrUnderPravo) {
    struct Case {
        const char* caption;
        const char* program;
    } cases[] = {{"Sim&", ""}, {"Sim", ""}, {"&Sim", "PRAVO"}};
    showActive();
    for (const Case& c : cases) {
        app.setCurrentProgram(QString::fromLatin1(c.program));
        auto* b = new TButton(dialog.get());
        b->setText(c.caption);
        b->show();
        EXPECT_EQ(b->primaryShortcut(), nullptr) << c.caption << c.program;
        EXPECT_EQ(b->secondShortcut(), nullptr) << c.caption << c.program;
    }
    // outside a dialog there is no shortcut either
    QWidget plain;
    auto* b = new TButton(&plain);
    b->setText("&Sim");
    plain.show();
    EXPECT_EQ(b->primaryShortcut(), nullptr);
}

TEST_F(ButtonTest, ControlCharacterMnemonics) {
    struct Case {
        QChar mnemonic;
        QKeySequence primary, second;
    } cases[] = {
        {QChar(13), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)},
        {QChar(27), QKeySequence(), QKeySequence(Qt::Key_Escape)},
        {QChar(1), QKeySequence(), QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    showActive();
    for (const Case& c : cases) {
        auto* b = new TButton(dialog.get());
        b->setText(QString("&") + c.mnemonic);
        b->show();
        EXPECT_EQ(b->primaryShortcut() ? b->primaryShortcut()->key() : QKeySequence(), c.primary);
        ASSERT_NE(b->secondShortcut(), nullptr);
        EXPECT_EQ(b->secondShortcut()->key(), c.second);
    }
}

TEST_F(ButtonTest, ReadOnlySwallowsInputButNotItsShortcut) {
    button->setText("&Sim");
    showActive();
    button->setReadOnly(true);
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    deliverPosted();
    EXPECT_FALSE(button->isDown());  // no animated click under way
    EXPECT_EQ(clicks->count(), 0);
    pressKey(Qt::Key_S);  // the dialog's shortcut clicks it directly
    EXPECT_EQ(clicks->count(), 1);
    button->setReadOnly(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks->count(), 2);
}

TEST_F(ButtonTest, HoldingEnterDoesNotRepeat) {
    showActive();
    button->setFocus();
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::keyPress(button, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeatPress);
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeatRelease);
    }
    EXPECT_EQ(clicks->count(), 0);
    EXPECT_TRUE(button->isDown());
    QTest::keyRelease(button, Qt::Key_Return);
    EXPECT_EQ(clicks->count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(clicks->count(), 2);
}

TEST_F(ButtonTest, FocusReportsAndColours) {
    showActive();
    button->clearFocus();
    QSignalSpy focus(button, &TButton::onFocusChanged);
    button->setFocus(Qt::ActiveWindowFocusReason);  // not reported
    button->clearFocus();
    focus.clear();
    button->setFocus(Qt::TabFocusReason);
    button->clearFocus();                          // Qt::OtherFocusReason
    ASSERT_EQ(focus.count(), 2) << (focus.count() ? focus.at(0).at(1).toInt() : -1);
    EXPECT_TRUE(focus.at(0).at(0).toBool());
    EXPECT_EQ(focus.at(0).at(1).toInt(), int(Qt::TabFocusReason));
    EXPECT_FALSE(focus.at(1).at(0).toBool());
    EXPECT_EQ(focus.at(1).at(1).toInt(), int(Qt::OtherFocusReason));

    // an image name makes the button's own pixmap (empty for a name the repository lacks)...
    button->setImage("ok.bmp", false);
    EXPECT_NE(button->image(), nullptr);
    button->setButtonColor(Qt::red, true);
    EXPECT_TRUE(button->isColoured());
    EXPECT_EQ(button->palette().color(button->backgroundRole()), QColor(Qt::red));
    // ...but a coloured button keeps the style's look and loads none
    TButton coloured(dialog.get());
    coloured.setButtonColor(Qt::blue, false);
    coloured.setImage("ok.bmp", false);
    EXPECT_EQ(coloured.image(), nullptr);
}

TEST_F(ButtonTest, PopupMenuPositions) {
    button->resize(80, 24);
    QMenu menu;
    menu.addAction("Primeiro item de menu");
    struct Case {
        int position;
        Qt::LayoutDirection direction;
    } cases[] = {{0, Qt::LeftToRight}, {1, Qt::LeftToRight}, {2, Qt::RightToLeft}, {3, Qt::LeftToRight}};
    for (const Case& c : cases) {
        button->setLayoutDirection(Qt::LeftToRight);
        attachButtonMenu(button, &menu, c.position, false);
        EXPECT_EQ(button->menu(), &menu);
        auto* frame = qobject_cast<QWidget*>(menu.property("topFrame").value<QObject*>());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->objectName(), "topFrame");
        EXPECT_EQ(frame->size(), QSize(78, 4));
        const QPoint expected = c.position < 2    ? QPoint(1, 0)
                                : c.position == 2 ? QPoint(menu.sizeHint().width() - 80 - 4, 0)
                                                  : QPoint(0, 0);
        EXPECT_EQ(frame->pos(), expected) << c.position;
        EXPECT_EQ(button->layoutDirection(), c.direction);
    }
    attachButtonMenu(button, &menu, 0, true);
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(menu.windowFlags() & Qt::FramelessWindowHint);
    attachButtonMenu(button, nullptr, 0, false);
    EXPECT_EQ(button->menu(), nullptr);
}

TEST_F(ButtonTest, BrowseButtonTakesNoFocus) {
    TBrowseButton browse(dialog.get());
    EXPECT_EQ(browse.focusPolicy(), Qt::NoFocus);
}


// A push button gets no event filter from its hook: it passes the events on itself, at the point
// the filter would have seen them - after the filters installed on it, before its own handling -
// and a hook that keeps an event keeps it from the button; a freed hook sees nothing.
class WatchingHook : public TObjectHook {
public:
    explicit WatchingHook(QWidget* w) : TObjectHook(9, nullptr, nullptr), m_widget(w) { setWidget(w); }
    QWidget* widget() const override { return m_widget; }
    QObject* object() const override { return m_widget; }
    void connectSignals() override {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_widget && e->type() == QEvent::KeyPress) order->push_back("hook");
        return keepKeys && e->type() == QEvent::KeyPress;
    }
    bool keepKeys = false;
    std::vector<std::string>* order = nullptr;

private:
    QWidget* m_widget;
};

class OrderFilter : public QObject {
public:
    explicit OrderFilter(std::vector<std::string>* order) : m_order(order) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) m_order->push_back("filter");
        return false;
    }

private:
    std::vector<std::string>* m_order;
};

TEST_F(ButtonTest, TheHookSeesTheButtonsEventsWithoutAFilterOfItsOwn) {
    std::vector<std::string> order;
    auto hook = std::make_unique<WatchingHook>(button);
    hook->order = &order;
    OrderFilter later(&order);
    button->installEventFilter(&later);
    showActive();
    auto key = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &release);
    };
    key();
    EXPECT_EQ(order, (std::vector<std::string>{"filter", "hook"}));
    EXPECT_EQ(clicks->count(), 1);
    hook->keepKeys = true;
    key();
    EXPECT_EQ(clicks->count(), 1);  // the press never reached the button
    hook.reset();
    order.clear();
    key();
    EXPECT_EQ(order, std::vector<std::string>{"filter"});
    EXPECT_EQ(clicks->count(), 2);
    button->removeEventFilter(&later);
}

}  // namespace
