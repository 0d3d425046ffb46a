// Labels, standard buttons and radio groups on forms made through real sessions against the test
// server: each made by its create code through the component factory; the radio group's choices
// sent as its value (decoded by the server's own codec), the label's clicks sent when the server
// asks for them; and the demonstration's label answering its radio group.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/radiobuttons.h"
#include "remote/controls/registration.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/tsay.h"
#include "remote/entry/registration.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_session_test {

namespace {

using namespace formsession;

// A point on an option's round indicator (an option takes clicks only on its indicator and text).
QPoint onIndicator(QWidget* item) { return QPoint(7, item->height() / 2); }

// A click the program delivers (as a held click is replayed): the focus stays where it is.
void replayedClick(QWidget* item) {
    const QPointF at = onIndicator(item);
    const QPointF global = item->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &release);
}
namespace f = ts::f;
namespace v = ts::v;

constexpr uint16_t kLabel = 401, kOk = 402, kCancel = 403, kRadio = 404;

std::vector<ts::Message> controlsForm() {
    return form({control(wire::ZR_CREATESAY, kLabel, 0,
                         {{kLabel, wire::ZR_SETTEXT, {f::String("Regi\xE3o:")}},
                          {kLabel, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
                          {kLabel, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}},
                          {kLabel, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}}),
                 control(wire::ZR_CREATERADIOBUTTON, kRadio, 1,
                         {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList({"Norte", "Sul", "Leste"})}},
                          {kRadio, wire::ZR_RADIOENABLEITEM, {f::Int(2), f::Boolean(false)}},
                          {kRadio, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}}}),
                 control(wire::ZR_CREATEBUTTON, kOk, 3, {{kOk, wire::ZR_SETBTNTYPE, {f::Int(1)}}}),
                 control(wire::ZR_CREATEBUTTON, kCancel, 4, {{kCancel, wire::ZR_SETBTNTYPE, {f::Int(2)}}})});
}

struct ControlsSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    TSay* label = nullptr;
    TRadMenu* radio = nullptr;
    SButton* ok = nullptr;
    SButton* cancel = nullptr;

    void SetUp() override {
        server = std::make_unique<ts::Server>(responder.script(controlsForm(), [](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_MOUSEDOWN) {  // waits without the commit bit
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                return true;
            }
            return answer(s, m, done);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        registerControlHooks();
        hook = activeForm(*client, [&] { return hookOf<TSButtonHook>(*client, kCancel) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        auto* sayHook = hookOf<TSayHook>(*client, kLabel);
        auto* radioHook = hookOf<TRadioButtonHook>(*client, kRadio);
        auto* okHook = hookOf<TSButtonHook>(*client, kOk);
        auto* cancelHook = hookOf<TSButtonHook>(*client, kCancel);
        ASSERT_TRUE(sayHook && radioHook && okHook && cancelHook);
        EXPECT_EQ(sayHook->createCode(), wire::ZR_CREATESAY);
        EXPECT_EQ(radioHook->createCode(), wire::ZR_CREATERADIOBUTTON);
        EXPECT_EQ(okHook->createCode(), wire::ZR_CREATEBUTTON);
        EXPECT_FALSE(sayHook->takesFocus());
        label = sayHook->label();
        radio = radioHook->menu();
        ok = okHook->standardButton();
        cancel = cancelHook->standardButton();
        ASSERT_TRUE(label && radio && ok && cancel);
        EXPECT_EQ(radio->parentWidget(), hook->widget());
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    template <class F>
    bool waits(F action) { return formsession::waits(hook, action); }
    QPoint itemCentre(int index) const { return onIndicator(radio->items()[index]); }
};

TEST_F(ControlsSession, BuiltThroughTheFactoryFromTheServersMessages) {
    EXPECT_EQ(label->text(), QString::fromUtf8("Região:"));
    EXPECT_EQ(ok->type(), 1);
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Ok"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancelar"));
    ASSERT_EQ(radio->count(), 3);
    EXPECT_EQ(radio->height(), 57);
    EXPECT_FALSE(radio->items()[1]->isEnabled());
    EXPECT_EQ(radio->group()->checkedId(), 0);  // the server's value 1, not echoed
    EXPECT_TRUE(sentValues(t(), kRadio).empty());
}

TEST_F(ControlsSession, KeysAndClicksSendTheValueThatIsChecked) {
    ASSERT_TRUE(focusOn(radio, hook));
    // Down over the disabled option: 3 goes to the server
    EXPECT_TRUE(waits([&] { QTest::keyClick(radio, Qt::Key_Down); }));
    EXPECT_EQ(radio->group()->checkedId(), 2);
    EXPECT_EQ(sentValues(t(), kRadio), std::vector<ts::Variant>{v::N(3)});
    // Down on the last option: the focus moves on, nothing is sent
    QTest::keyClick(radio, Qt::Key_Down);
    EXPECT_TRUE(pumpUntil([&] { return !radio->hasFocus(); }));
    pumpFor(100ms);
    EXPECT_EQ(sentValues(t(), kRadio).size(), 1u);

    // a click while the group is not the focused widget: nothing sent, the server's option stays
    ASSERT_TRUE(focusOn(ok, hook));
    replayedClick(radio->items()[0]);
    pumpFor(100ms);
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_EQ(sentValues(t(), kRadio).size(), 1u);
    EXPECT_EQ(radio->group()->checkedId(), 2);
    EXPECT_FALSE(radio->items()[0]->isChecked());

    // with the focus: the click sends its option; the checked option again sends nothing
    ASSERT_TRUE(focusOn(radio, hook));
    EXPECT_TRUE(waits([&] { QTest::mouseClick(radio->items()[0], Qt::LeftButton, {}, itemCentre(0)); }));
    EXPECT_EQ(radio->group()->checkedId(), 0);
    EXPECT_EQ(sentValues(t(), kRadio), (std::vector<ts::Variant>{v::N(3), v::N(1)}));
    QTest::mouseClick(radio->items()[0], Qt::LeftButton, {}, itemCentre(0));
    pumpFor(100ms);
    EXPECT_EQ(sentValues(t(), kRadio).size(), 2u);
    // Up on the first option: out of the group, nothing sent
    QTest::keyClick(radio, Qt::Key_Up);
    EXPECT_TRUE(pumpUntil([&] { return !radio->hasFocus(); }));
    pumpFor(100ms);
    EXPECT_EQ(sentValues(t(), kRadio).size(), 2u);
}

TEST_F(ControlsSession, LabelClicksReachTheServerWhenAskedFor) {
    EXPECT_TRUE(waits([&] { QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 5)); }));
    EXPECT_EQ(t().count(wire::ZR_CLICK, kLabel), 1);
    EXPECT_TRUE(waits([&] { QTest::mouseClick(label, Qt::RightButton, {}, QPoint(6, 7)); }));
    ASSERT_EQ(t().count(wire::ZR_MOUSEDOWN, kLabel), 1);
    const auto at = t().fields(t().find(wire::ZR_MOUSEDOWN, kLabel), "Int Int");
    EXPECT_EQ(at.at(0).integer, 6);
    EXPECT_EQ(at.at(1).integer, 7);
    const int clicks = t().count(wire::ZR_CLICK, kLabel);
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_TRUE(pumpUntil([&] { return t().count(wire::ZR_DBLCLICK, kLabel) == 1; }));
    settled(hook);
    EXPECT_GE(t().count(wire::ZR_CLICK, kLabel), clicks);
}

// The demonstration: choosing a radio option sends its number, and the server answers by changing
// the label's text.
TEST(ControlsDemo, RadioChoiceChangesTheLabel) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    auto sayHook = [&] { return hookOf<TSayHook>(client, ts::demo::kSayLabel); };
    auto radioHook = [&] { return hookOf<TRadioButtonHook>(client, ts::demo::kRadioGroup); };
    QPointer<TWindowHook> form = activeForm(client, [&] {
        return sayHook() && radioHook() && hookOf<TSButtonHook>(client, ts::demo::kCancelButton);
    });
    ASSERT_TRUE(form) << server.wait(1s).text();
    // null once the session ended (its end frees them)
    QPointer<TSay> label = sayHook()->label();
    QPointer<TRadMenu> radio = radioHook()->menu();
    ASSERT_TRUE(label && radio);
    EXPECT_EQ(label->text(), QString::fromLatin1(ts::demo::labelAfterChoice(0).c_str()));
    ASSERT_EQ(radio->count(), 4);
    EXPECT_EQ(radio->height(), 19);  // a row
    auto* ok = hookOf<TSButtonHook>(client, ts::demo::kOkButton);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->standardButton()->toolTip(), QStringLiteral("Ok"));
    auto labelReads = [&](const QString& text) {
        return pumpUntil([&] { return !label || label->text() == text; }, kClientLimit) && label;
    };

    ASSERT_TRUE(focusOn(radio, form));
    QTest::mouseClick(radio->items()[2], Qt::LeftButton, {}, onIndicator(radio->items()[2]));
    const QString chosen = QString::fromLatin1(ts::demo::labelAfterChoice(3).c_str());
    ASSERT_TRUE(labelReads(chosen)) << (label ? label->text().toStdString() : "the session ended");
    EXPECT_EQ(chosen, QString::fromUtf8("Região escolhida: Leste"));
    ASSERT_TRUE(settled(form));
    QTest::keyClick(radio, Qt::Key_Right);
    const QString next = QString::fromLatin1(ts::demo::labelAfterChoice(4).c_str());
    ASSERT_TRUE(labelReads(next)) << (label ? label->text().toStdString() : "the session ended");
    ASSERT_TRUE(settled(form));
    closeForm(form, client, server);
}

}  // namespace

}  // namespace controls_session_test
