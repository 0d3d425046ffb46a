// Check box, combo box, spin box and slider on a form made through a real session: each made by
// its create code through the component factory; the server's values shown and never echoed; the
// user's changes sent with their message, value and wait (the window holds input until the
// answer), decoded by the test server's own codec.
#include "formsession.h"

#include "remote/hooks/messageboxopen.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/tslider.h"
#include "tests/support/wirecodes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_values_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;
namespace v = ts::v;

constexpr uint16_t kCheck = 301, kCombo = 302, kSpin = 303, kSlider = 304;

// Check box, combo box, spin box and slider, in that focus order.
std::vector<ts::Message> valuesForm() {
    return form({control(wire::ZR_CREATECHECKBOX, kCheck, 0,
                         {{kCheck, wire::ZR_SETTEXT, {f::String("Ativo")}},
                          {kCheck, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::L(true))}}}),
                 control(wire::ZR_CREATECOMBOBOX, kCombo, 1,
                         {{kCombo, wire::ZR_SETCOMBOARRAY, {f::StringList({"A=Alfa", "B=Beta", "C=Gama"})}},
                          {kCombo, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}}}),
                 control(wire::ZR_CREATESPINBOX, kSpin, 2,
                         {{kSpin, wire::ZR_SB_SETRANGE, {f::Int(0), f::Int(10)}},
                          {kSpin, wire::ZR_SB_SETSTEP, {f::Int(2)}},
                          {kSpin, wire::ZR_SB_SETSTEP, {f::Int(-1)}},
                          {kSpin, wire::ZR_SB_SETWRAP, {f::Boolean(true)}},
                          {kSpin, wire::ZR_SB_SETVALUE, {f::Int(5)}}}),
                 control(wire::ZR_CREATESLIDER, kSlider, 3,
                         {{kSlider, wire::ZR_SL_SETRANGE, {f::Int(0), f::Int(100)}},
                          {kSlider, wire::ZR_SL_SETSTEP, {f::Int(-5)}},
                          {kSlider, wire::ZR_SL_SETORIENT, {f::Int(2)}},
                          {kSlider, wire::ZR_SL_SETVALUE, {f::Int(10)}}})});
}

struct ValuesSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    TCheckBox* check = nullptr;
    TComboBox* combo = nullptr;
    TSpinBox* spin = nullptr;
    TSlider* slider = nullptr;
    std::function<bool(ts::Session&, const ts::Message&)> extra;

    void SetUp() override {
        server = std::make_unique<ts::Server>(responder.script(valuesForm(), [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (extra && extra(s, m)) return true;
            return answer(s, m, done);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        hook = activeForm(*client, [&] { return hookOf<TSliderHook>(*client, kSlider) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        auto* checkHook = hookOf<TCheckBoxHook>(*client, kCheck);
        auto* comboHook = hookOf<TComboBoxHook>(*client, kCombo);
        auto* spinHook = hookOf<TSpinBoxHook>(*client, kSpin);
        auto* sliderHook = hookOf<TSliderHook>(*client, kSlider);
        ASSERT_TRUE(checkHook && comboHook && spinHook && sliderHook);
        EXPECT_EQ(checkHook->createCode(), wire::ZR_CREATECHECKBOX);
        EXPECT_EQ(comboHook->createCode(), wire::ZR_CREATECOMBOBOX);
        EXPECT_EQ(spinHook->createCode(), wire::ZR_CREATESPINBOX);
        EXPECT_EQ(sliderHook->createCode(), wire::ZR_CREATESLIDER);
        check = checkHook->checkBox();
        combo = comboHook->comboBox();
        spin = spinHook->spinBox();
        slider = sliderHook->slider();
        ASSERT_TRUE(check && combo && spin && slider);
        EXPECT_EQ(check->parentWidget(), hook->widget());
    }
    void TearDown() override {
        messageBoxOpen = false;
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    template <class F>
    bool waits(F action) { return formsession::waits(hook, action); }
};

TEST_F(ValuesSession, ServerValuesShownWithoutEchoAndUserChangesSent) {
    // the server's values: shown; only the slider reports the value the server set
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->text(), QStringLiteral("Ativo"));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->displayText(), QStringLiteral("Beta"));
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(spin->singleStep(), 2);  // -1 left it
    EXPECT_TRUE(spin->wrapping());
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(slider->singleStep(), 5);  // its absolute value
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);  // only 1 is vertical
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_SLIDERCHANGE, kSlider) == 1; }));
    EXPECT_EQ(sentInts(t(), wire::ZR_SLIDERCHANGE, kSlider), std::vector<int64_t>{10});
    EXPECT_EQ(t().count(wire::ZR_UPDATESERVERVALUE, kCheck), 0);
    EXPECT_EQ(t().count(wire::ZR_UPDATESERVERVALUE, kCombo), 0);
    EXPECT_EQ(t().count(wire::ZR_SPINBOXCHANGE, kSpin), 0);

    // check box toggled with the space bar
    ASSERT_TRUE(focusOn(check, hook));
    EXPECT_TRUE(waits([&] { QTest::keyClick(check, Qt::Key_Space); }));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(sentValues(t(), kCheck), std::vector<ts::Variant>{v::L(false)});

    // combo entry chosen from the list: sent, and the focus moves on
    ASSERT_TRUE(focusOn(combo, hook));
    EXPECT_TRUE(waits([&] { emit combo->activated(2); }));
    EXPECT_EQ(sentValues(t(), kCombo), std::vector<ts::Variant>{v::N(2)});
    EXPECT_TRUE(pumpUntil([&] { return spin->hasFocus(); }));
    EXPECT_EQ(combo->displayText(), QStringLiteral("Gama"));
    // the same entry again sends nothing; Shift+Up changes the entry and keeps the focus
    ASSERT_TRUE(focusOn(combo, hook));
    emit combo->activated(2);
    EXPECT_TRUE(waits([&] { QTest::keyClick(combo, Qt::Key_Up, Qt::ShiftModifier); }));
    EXPECT_EQ(sentValues(t(), kCombo), (std::vector<ts::Variant>{v::N(2), v::N(1)}));
    EXPECT_TRUE(combo->hasFocus());
    // Down moves the focus and sends nothing
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(pumpUntil([&] { return spin->hasFocus() && hook->blockCount() == 0; }));
    EXPECT_EQ(t().count(wire::ZR_UPDATESERVERVALUE, kCombo), 2);

    // the spin box's value set by the server was pending: its first focus loss (the move back to
    // the combo box) reported it, as a change of the user's would be
    EXPECT_EQ(sentInts(t(), wire::ZR_SPINBOXCHANGE, kSpin), std::vector<int64_t>{5});
    // spin box changed: nothing until it is left by Tab
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 7);
    pumpFor(100ms);
    EXPECT_EQ(t().count(wire::ZR_SPINBOXCHANGE, kSpin), 1);
    EXPECT_TRUE(waits([&] { QTest::keyClick(spin, Qt::Key_Tab); }));
    EXPECT_EQ(sentInts(t(), wire::ZR_SPINBOXCHANGE, kSpin), (std::vector<int64_t>{5, 7}));
    EXPECT_TRUE(slider->hasFocus());

    // slider moved with a key: reported at once
    EXPECT_TRUE(waits([&] { QTest::keyClick(slider, Qt::Key_Right); }));
    EXPECT_EQ(sentInts(t(), wire::ZR_SLIDERCHANGE, kSlider), (std::vector<int64_t>{10, 15}));
}

TEST_F(ValuesSession, SliderDragReportsOnceOnReleaseAndSnapsBackUnderAMessageBox) {
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_SLIDERCHANGE, kSlider) == 1; }));
    slider->resize(200, 24);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderHandle;
    const QPoint handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    for (int dx = 10; dx <= 60; dx += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(dx, 0)), slider->mapToGlobal(QPointF(handle + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }
    pumpFor(50ms);
    EXPECT_EQ(t().count(wire::ZR_SLIDERCHANGE, kSlider), 1);  // nothing while dragging
    EXPECT_TRUE(waits([&] { QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(60, 0)); }));
    ASSERT_EQ(t().count(wire::ZR_SLIDERCHANGE, kSlider), 2);
    const int64_t dropped = sentInts(t(), wire::ZR_SLIDERCHANGE, kSlider).back();
    EXPECT_GT(dropped, 10);
    EXPECT_EQ(slider->value(), dropped);

    // while the server's message box is open the slider goes back and nothing is sent
    ASSERT_TRUE(focusOn(slider, hook));
    messageBoxOpen = true;
    QTest::keyClick(slider, Qt::Key_Right);
    pumpFor(100ms);
    EXPECT_EQ(slider->value(), dropped);
    EXPECT_EQ(t().count(wire::ZR_SLIDERCHANGE, kSlider), 2);
    messageBoxOpen = false;
    EXPECT_TRUE(waits([&] { QTest::keyClick(slider, Qt::Key_Right); }));
    EXPECT_EQ(sentInts(t(), wire::ZR_SLIDERCHANGE, kSlider).back(), dropped + 5);
}

TEST_F(ValuesSession, SpinBoxReportsOnMouseFocusLossAndForcedUpdateNotOnAnotherWindow) {
    // the check box's value makes the server ask the spin box for its value
    extra = [](ts::Session& s, const ts::Message& m) {
        if (m.code != wire::ZR_UPDATESERVERVALUE || m.objectId != kCheck) return false;
        s.sendPack({{kSpin, wire::ZR_FORCEUPDATESERVERVALUE, {}}, {kCheck, wire::ZR_RETURN, {}}});
        return true;
    };
    ASSERT_TRUE(focusOn(spin, hook));
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 7);
    // another window takes the focus: nothing
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(spin, &away);
    pumpFor(100ms);
    EXPECT_EQ(t().count(wire::ZR_SPINBOXCHANGE, kSpin), 0);
    // a mouse click elsewhere: sent
    EXPECT_TRUE(waits([&] { check->setFocus(Qt::MouseFocusReason); }));
    EXPECT_EQ(sentInts(t(), wire::ZR_SPINBOXCHANGE, kSpin), std::vector<int64_t>{7});
    // wrapping at the top: 10 -> 0
    ASSERT_TRUE(focusOn(spin, hook));
    spin->setValue(10);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 0);
    ASSERT_TRUE(focusOn(check, hook));  // left by Tab: sent
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_SPINBOXCHANGE, kSpin) == 2; }));
    // asked by the server (ZR_FORCEUPDATESERVERVALUE): sent without a focus change
    spin->setValue(3);
    EXPECT_TRUE(waits([&] { QTest::keyClick(check, Qt::Key_Space); }));
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_SPINBOXCHANGE, kSpin) == 3; }));
    pumpFor(100ms);
    EXPECT_EQ(sentInts(t(), wire::ZR_SPINBOXCHANGE, kSpin), (std::vector<int64_t>{7, 0, 3}));
    EXPECT_TRUE(check->hasFocus());
}

// Without the accessibility mode too, a reader hears what the combo box shows ("Beta", not the
// entry "B=Beta"), while the list and what the program reads keep the entries. (What the reader
// hears when the entry changes: accessibility_x11_test.cpp, where a reader runs.)
TEST_F(ValuesSession, ComboBoxReadsWhatItShows) {
    ASSERT_FALSE(qApp->autoSipEnabled());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Beta"));
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Beta"));
    ASSERT_EQ(box->childCount(), 1);
    EXPECT_EQ(box->child(0)->object(), static_cast<QObject*>(combo->view()));
    // the entries themselves stay: the list, its keyboard search and the value read them
    EXPECT_EQ(combo->itemText(1), QStringLiteral("B=Beta"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("B=Beta"));
}

}  // namespace

}  // namespace windows_values_session_test
