// The value controls' widgets and hooks in hand (the session test drives them through the test
// server): the check box's read-only keys and style-sheet height, the combo box's keys, wheel,
// display text, height and accessibility, the slider's and spin box's tables of settings.
#include "windowstest.h"

#include "remote/hooks/ensurevisible.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/tslider.h"
#include "remote/session/terminal_hook.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>

#include <climits>
#include <limits>

#include <gtest/gtest.h>

namespace {

// A window of three line edits around the control, the control's hook made in hand.
template <class Hook>
struct InHand {
    TApplication& app = testApp();
    QWidget window;
    QLineEdit* before;
    std::unique_ptr<TTerminalMessageHook> session;
    Hook* hook;
    QLineEdit* after;
    InHand() {
        window.resize(300, 200);
        before = new QLineEdit(&window);
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &window, QStringLiteral("TESTE"), QStringList(),
                                                         QString());
        hook = new Hook(5, nullptr, session.get());
        hook->setParentWindow(0);
        after = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        waitFor([&] { return window.isActiveWindow(); });
    }
    ~InHand() {
        session.reset();
        QCoreApplication::processEvents();  // the widget's deferred deletion
    }
    template <class M>
    void exec(M& message) {
        hook->ExecMessage(&message);
    }
    bool focusOn(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        return waitFor([&] { return w->hasFocus(); });
    }
};

TEST(CheckBox, ReadOnlySwallowsSpaceAndClicksButTheFocusKeysStillMove) {
    InHand<TCheckBoxHook> h;
    TCheckBox* box = h.hook->checkBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->height(), 22);  // unthemed
    MESSAGE_ZR_SETREADONLY readOnly(5);
    readOnly.readOnly = true;
    h.exec(readOnly);
    ASSERT_TRUE(h.focusOn(box));
    QTest::keyClick(box, Qt::Key_Space);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isDown());
    struct Case {
        Qt::Key key;
        bool forward;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Down, true}, {Qt::Key_Up, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(h.focusOn(box));
        QTest::keyClick(box, c.key);
        EXPECT_TRUE(waitFor([&] { return (c.forward ? h.after : h.before)->hasFocus(); })) << c.key;
    }
    readOnly.readOnly = false;
    h.exec(readOnly);
    ASSERT_TRUE(h.focusOn(box));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
}

TEST(CheckBox, StyleSheetOpensTheHeightRangeAndColourGoesToTheContainer) {
    InHand<TCheckBoxHook> h;
    TCheckBox* box = h.hook->checkBox();
    const int minWidth = box->minimumWidth(), maxWidth = box->maximumWidth();
    h.hook->setCss(QString());
    EXPECT_EQ(box->maximumHeight(), 22);
    h.hook->setCss(QStringLiteral("QCheckBox { color: red; }"));
    EXPECT_EQ(box->minimumSize(), QSize(minWidth, 0));
    EXPECT_EQ(box->maximumSize(), QSize(maxWidth, 1000));
    h.hook->setForegroundColor(Qt::blue);
    EXPECT_EQ(h.window.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::blue));
}

TEST(CheckBox, ValueOfAnotherTypeRaisesAndLeavesTheState) {
    InHand<TCheckBoxHook> h;
    MESSAGE_ZR_UPDATECLIENTVALUE value(5);
    value.value.setBoolean(1);
    h.exec(value);
    EXPECT_TRUE(h.hook->checkBox()->isChecked());
    value.value.setString("x");
    EXPECT_ANY_THROW(h.exec(value));
    EXPECT_TRUE(h.hook->checkBox()->isChecked());
    EXPECT_FALSE(h.hook->controlFlags() & TControlHook::ClientUpdate);
}

struct ComboTest : ::testing::Test {
    InHand<TComboBoxHook> h;
    TComboBox* box = nullptr;
    void SetUp() override {
        h.app.setCurrentProgram(QString());
        box = h.hook->comboBox();
        ASSERT_NE(box, nullptr);
        items({"1=Um", "2=Dois", "=Tres"});
        MESSAGE_ZR_UPDATECLIENTVALUE value(5);
        value.value.setNumeric(0);
        h.exec(value);
    }
    void TearDown() override { h.app.setCurrentProgram(QString()); }
    void items(std::initializer_list<const char*> texts) {
        MESSAGE_ZR_SETCOMBOARRAY m(5);
        for (const char* t : texts) m.items.Add(t);
        h.exec(m);
    }
};

TEST_F(ComboTest, DescriptionShownAndTheDashUnderZud12) {
    EXPECT_EQ(box->height(), 22);
    EXPECT_EQ(box->itemText(0), QStringLiteral("1=Um"));  // the list keeps the whole entry
    struct Case {
        int index;
        const char* program;
        const char* shown;
    } cases[] = {{0, "", "Um"}, {1, "OUTRO", "Dois"}, {2, "", "=Tres"}};
    for (const Case& c : cases) {
        h.app.setCurrentProgram(QString::fromLatin1(c.program));
        box->setCurrentIndex(c.index);
        EXPECT_EQ(box->displayText(), QString::fromLatin1(c.shown)) << c.index;
        box->grab();  // the painting runs with the description
    }
    h.app.setCurrentProgram(QStringLiteral("ZUD_12"));
    items({"1=Um", "2=Dois"});
    EXPECT_EQ(box->itemText(0), QStringLiteral("1 - Um"));
    box->setCurrentIndex(1);
    EXPECT_EQ(box->displayText(), QStringLiteral("2 - Dois"));
}

TEST_F(ComboTest, ShiftDownChangesTheEntryInPlaceDownMovesTheFocus) {
    QSignalSpy sends(box, &TComboBox::needUpdateServer);
    ASSERT_TRUE(h.focusOn(box));
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(h.hook->serverValue().asNumeric(), 1);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Right);  // no entry after the last
    EXPECT_EQ(box->currentIndex(), 2);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(sends.count(), 3);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return h.after->hasFocus(); }));
    ASSERT_TRUE(h.focusOn(box));
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return h.before->hasFocus(); }));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(sends.count(), 3);
}

TEST_F(ComboTest, ReadOnlyEmptyOrSameIndexSendsNothingAndEscapeUndoes) {
    // the hook's own conditions: the box's choice is refused by them before anything is built
    EXPECT_FALSE(h.hook->updateServerValue());  // the shown index is the value
    MESSAGE_ZR_SETREADONLY readOnly(5);
    readOnly.readOnly = true;
    h.exec(readOnly);
    ASSERT_TRUE(h.focusOn(box));
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(box->currentIndex(), 0);
    readOnly.readOnly = false;
    h.exec(readOnly);
    items({});
    EXPECT_EQ(box->count(), 0);
    h.hook->serverValue().setNumeric(1);
    EXPECT_FALSE(h.hook->updateServerValue());  // no entries
    QSignalSpy undo(box, &TComboBox::onUndo);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(undo.count(), 1);
}

// The server's number, whatever it is, picks an entry or none; one that no int holds (or not a
// number at all) is no entry, and the same number again sends nothing back.
TEST_F(ComboTest, AServerNumberAtItsExtremesPicksAnEntryOrNone) {
    struct Case {
        double value;
        int shown;
    } cases[] = {{1, 1},
                 {2.9, 2},
                 {3, -1},
                 {-1, -1},
                 {double(INT_MAX), -1},
                 {double(INT_MIN), -1},
                 {3.8e117, -1},
                 {-1e300, -1},
                 {std::numeric_limits<double>::infinity(), -1},
                 {-std::numeric_limits<double>::infinity(), -1},
                 {std::numeric_limits<double>::quiet_NaN(), -1},
                 {0, 0}};
    for (const Case& c : cases) {
        MESSAGE_ZR_UPDATECLIENTVALUE value(5);
        value.value.setNumeric(c.value);
        h.exec(value);
        EXPECT_EQ(box->currentIndex(), c.shown) << c.value;
        EXPECT_FALSE(h.hook->updateServerValue()) << c.value;
    }
}

TEST_F(ComboTest, TheWheelNeverChangesTheEntry) {
    for (bool focused : {true, false}) {
        if (focused) ASSERT_TRUE(h.focusOn(box));
        else ASSERT_TRUE(h.focusOn(h.after));
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
        EXPECT_EQ(box->currentIndex(), 0) << focused;
        EXPECT_EQ(wheel.isAccepted(), focused);  // without the focus it goes to the parent
    }
}

TEST_F(ComboTest, HeightStyleSheetChildNamesAndAccessibility) {
    MESSAGE_ZR_TCOMBOBOXSETHEIGHT height(5);
    height.height = 30;
    h.exec(height);
    EXPECT_EQ(box->minimumHeight(), 30);
    EXPECT_EQ(box->maximumHeight(), 30);
    EXPECT_EQ(box->minimumWidth(), 10);
    EXPECT_EQ(box->maximumWidth(), 10000);
    h.hook->setCss(QStringLiteral("QComboBox { color: blue; }"));
    EXPECT_EQ(box->minimumSize(), QSize(10, 20));
    EXPECT_EQ(box->maximumSize(), QSize(10000, 10000));

    h.hook->setAccessibleName(QStringLiteral("uf"));
    const QObjectList children = box->children();
    for (int i = 0; i < children.size(); ++i)
        if (children[i]->isWidgetType()) EXPECT_EQ(children[i]->objectName(), QStringLiteral("uf_child_%1").arg(i));

    registerComboBoxAccessible();
    installAccessibleFactory();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Um"));  // what the closed box shows
}

// A scroll box as the lower layers know one (the interface the scroll box implements): it counts
// the requests to show a control.
class ScrollBoxDouble : public QWidget, public TScrollBoxLink {
public:
    using QWidget::QWidget;
    int requests = 0;
    QWidget* last = nullptr;
    void addControl(QWidget*) override {}
    void ensureControlVisible(QWidget*) override {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == TScrollBoxEnsureVisibleEvent::kType) {
            ++requests;
            last = static_cast<TScrollBoxEnsureVisibleEvent*>(e)->widget();
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(ComboBoxAccessible, RectangleAsksTheScrollBoxToShowTheBox) {
    testApp();
    ScrollBoxDouble scroll;
    auto* inner = new QWidget(&scroll);
    TValue value;
    auto* box = new TComboBox(inner, &value);
    TAccessibleComboBox a(box);
    a.rect();
    EXPECT_EQ(scroll.requests, 1);
    EXPECT_EQ(scroll.last, box);
}

TEST(Slider, SettingsFollowTheTables) {
    InHand<TSliderHook> h;
    TSlider* s = h.hook->slider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->orientation(), Qt::Horizontal);
    EXPECT_FALSE(s->hasTracking());
    EXPECT_EQ(s->focusPolicy(), Qt::StrongFocus);
    struct Orient {
        int value;
        Qt::Orientation expected;
    } orients[] = {{1, Qt::Vertical}, {2, Qt::Horizontal}, {0, Qt::Horizontal}, {-1, Qt::Horizontal}, {1, Qt::Vertical}};
    for (const Orient& o : orients) {
        MESSAGE_ZR_SL_SETORIENT m(5);
        m.orientation = o.value;
        h.exec(m);
        EXPECT_EQ(s->orientation(), o.expected) << o.value;
    }
    struct Marks {
        int value;
        QSlider::TickPosition expected;
    } marks[] = {{0, QSlider::NoTicks}, {1, QSlider::TicksAbove}, {2, QSlider::TicksBelow}, {3, QSlider::TicksBothSides},
                 {9, QSlider::NoTicks}};
    for (const Marks& mk : marks) {
        MESSAGE_ZR_SL_SETMARKS m(5);
        m.tickPosition = mk.value;
        h.exec(m);
        EXPECT_EQ(s->tickPosition(), mk.expected) << mk.value;
    }
    struct Number {
        int value, interval, step;
    } numbers[] = {{5, 5, 5}, {-3, 0, 3}};
    for (const Number& n : numbers) {
        MESSAGE_ZR_SL_SETINTERVAL interval(5);
        interval.interval = n.value;
        h.exec(interval);
        MESSAGE_ZR_SL_SETSTEP step(5);
        step.step = n.value;
        h.exec(step);
        EXPECT_EQ(s->tickInterval(), n.interval) << n.value;
        EXPECT_EQ(s->singleStep(), n.step) << n.value;
    }
    MESSAGE_ZR_SL_SETRANGE range(5);
    range.minimum = 10;
    range.maximum = 20;
    h.exec(range);
    MESSAGE_ZR_SL_SETVALUE value(5);
    value.value = 50;
    h.exec(value);
    EXPECT_EQ(s->value(), 20);  // clamped
    EXPECT_EQ(h.hook->lastSentValue(), 20);  // and reported (without a connection nothing leaves)
}

TEST(SpinBox, SettingsFollowTheTables) {
    InHand<TSpinBoxHook> h;
    TSpinBox* s = h.hook->spinBox();
    ASSERT_NE(s, nullptr);
    MESSAGE_ZR_SB_SETRANGE range(5);
    range.minimum = -5;
    range.maximum = 5;
    h.exec(range);
    struct Step {
        int value, expected;
    } steps[] = {{3, 3}, {-1, 3}, {0, 0}, {2, 2}};
    for (const Step& st : steps) {
        MESSAGE_ZR_SB_SETSTEP m(5);
        m.step = st.value;
        h.exec(m);
        EXPECT_EQ(s->singleStep(), st.expected) << st.value;
    }
    MESSAGE_ZR_SB_SETVALUE value(5);
    value.value = 9;
    h.exec(value);
    EXPECT_EQ(s->value(), 5);
    EXPECT_TRUE(s->isPending());  // a server's change is pending too
    EXPECT_TRUE(h.hook->updateServerValue());
    EXPECT_FALSE(s->isPending());
    MESSAGE_ZR_SB_SETWRAP wrap(5);
    wrap.wrap = true;
    h.exec(wrap);
    ASSERT_TRUE(h.focusOn(s));
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->value(), -5);
}

}  // namespace

