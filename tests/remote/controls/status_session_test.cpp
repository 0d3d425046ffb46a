// The tool bar, the message bar, the meter and the timers on a form made through a real session
// against the test server: each made by its create code through the component factory; the timer's
// ZR_ACTION held back while the server takes its time to answer, dropped for a window that holds
// input or for a timer outside the current window unless live; the meter's positions answered
// after the repaint; right presses on the bar reported; all decoded by the test server's codec.
#include "demosession.h"
#include "formsession.h"

#include "remote/app/imagerepository.h"
#include "remote/controls/meter.h"
#include "remote/controls/msgbar.h"
#include "remote/controls/registration.h"
#include "remote/controls/toolbar.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/tbutton.h"
#include "tests/server/demo.h"
#include "tests/support/pngbytes.h"
#include "tests/support/wirecodes.h"

#include <QProgressBar>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kToolbar = 260, kBtnBmp = 261, kButton = 262, kBar = 263, kItemA = 264, kItemB = 265, kItemC = 266;
constexpr uint16_t kMeter = 267, kTimer = 268, kBarTimer = 269;

// A control made inside another one: created under the form, placed in its container.
std::vector<ts::Message> inside(uint16_t createCode, uint16_t id, uint16_t parent, uint16_t container,
                                std::vector<ts::Message> setup) {
    std::vector<ts::Message> m{{1, createCode, {f::HandleC(id), f::HandleC(parent)}},
                               {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(container)}}};
    m.insert(m.end(), setup.begin(), setup.end());
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

std::vector<ts::Message> controlsForm() {
    return form(
        {control(wire::ZR_CREATETOOLBAR, kToolbar, 0,
                 {{kToolbar, wire::ZR_SETTOOLBARBUTTONSIZE, {f::Coords(30), f::Coords(30)}},
                  {kToolbar, wire::ZR_SETBMPNAME, {f::String("barra")}},
                  {kToolbar, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}}),
         inside(wire::ZR_CREATEBTNBMP, kBtnBmp, kForm, kToolbar, {}),
         inside(wire::ZR_CREATEPUSHBUTTON, kButton, kForm, kToolbar,
                {{kButton, wire::ZR_SETTEXT, {f::String("Novo")}}}),
         inside(wire::ZR_CREATEMESSAGEBAR, kBar, kForm, kForm,
                {{kBar, wire::ZR_SETMESSAGEBARPROMPTDEF, {f::String("Pronto")}},
                 {kBar, wire::ZR_SETMESSAGEBARPROMPT, {f::String("")}},
                 {kBar, wire::ZR_SETMESSAGEBARCLOCK, {f::Boolean(true)}}}),
         inside(wire::ZR_CREATEMESSAGEBARITEM, kItemA, kBar, kBar,
                {{kItemA, wire::ZR_SETMESSAGEBARPROMPT, {f::String("A")}},
                 {kItemA, wire::ZR_SETMESSAGEBARSIZE, {f::Int(120)}}}),
         inside(wire::ZR_CREATEMESSAGEBARITEM, kItemB, kBar, kBar,
                {{kItemB, wire::ZR_SETMESSAGEBARPROMPT, {f::String("B")}}}),
         inside(wire::ZR_CREATEMESSAGEBARITEM, kItemC, kBar, kBar,
                {{kItemC, wire::ZR_SETMESSAGEBARPROMPT, {f::String("C")}}}),
         control(wire::ZR_CREATEMETER, kMeter, 2, {{kMeter, wire::ZR_SETMETERTOTAL, {f::Int(100000)}}}, 20),
         {{1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kForm)}},
          {kTimer, wire::ZR_SETINTERVAL, {f::Int(200)}},
          {kTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}},
          {kTimer, wire::ZR_SETENABLED, {f::Boolean(true)}},
          {1, wire::ZR_CREATETIMER, {f::HandleC(kBarTimer), f::HandleC(kToolbar)}},
          {kBarTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}},
          {kBarTimer, wire::ZR_SETENABLED, {f::Boolean(true)}}}});
}

void storeImage(const QString& name, int w, int h) {
    const QByteArray png = pngBytes(w, h, Qt::darkCyan);
    imageRepository()->storeImage(png.constData(), int(png.size()), name, 1);
}

struct ControlsSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    // The server's side: how long it sits on a ZR_ACTION, the meter positions it sent, the meter's
    // paints counted when each position's answer came in.
    std::atomic<int> actionDelayMs{300};
    std::atomic<int> positions{0};
    std::atomic<int> paints{0};
    std::vector<int> paintsAtAnswer;
    std::mutex lock;

    struct PaintCounter : QObject {
        std::atomic<int>* paints;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } counter;

    void SetUp() override {
        registerControlHooks();
        server = std::make_unique<ts::Server>(responder.script(controlsForm(), [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_ACTION) {
                std::this_thread::sleep_for(std::chrono::milliseconds(actionDelayMs.load()));
                const int n = ++positions;
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                s.sendPack({{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(n * 10)}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kMeter) {
                std::lock_guard<std::mutex> g(lock);
                paintsAtAnswer.push_back(paints.load());
                paints = 0;
                return true;
            }
            if (m.code == wire::ZR_MOUSEDOWN) {
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                return true;
            }
            return answer(s, m, done);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        storeImage(QStringLiteral("barra"), 300, 30);  // before the form's messages are executed
        hook = activeForm(*client, [&] { return hookOf<TTimerHook>(*client, kBarTimer) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        counter.paints = &paints;
        hookOf<TMeterHook>(*client, kMeter)->meter()->installEventFilter(&counter);
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    int actions(uint16_t id) const { return t().count(wire::ZR_ACTION, id); }
};

TEST_F(ControlsSession, ToolbarMessageBarAndMeterMadeThroughTheFactory) {
    auto* toolbar = hookOf<TToolbarHook>(*client, kToolbar);
    auto* bar = hookOf<TMessageBarHook>(*client, kBar);
    auto* meter = hookOf<TMeterHook>(*client, kMeter);
    ASSERT_TRUE(toolbar && bar && meter);
    EXPECT_EQ(toolbar->createCode(), wire::ZR_CREATETOOLBAR);
    EXPECT_EQ(bar->createCode(), wire::ZR_CREATEMESSAGEBAR);
    EXPECT_EQ(meter->createCode(), wire::ZR_CREATEMETER);
    EXPECT_EQ(hookOf<TMessageBarItemHook>(*client, kItemA)->createCode(), wire::ZR_CREATEMESSAGEBARITEM);
    EXPECT_EQ(hookOf<TTimerHook>(*client, kTimer)->createCode(), wire::ZR_CREATETIMER);

    // the tool bar: its image's size, the buttons made in it placed, docked and marked
    TBar* tb = toolbar->bar();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(QString::fromLatin1(tb->metaObject()->className()), QStringLiteral("TBar"));
    EXPECT_EQ(tb->size(), QSize(300, 30));
    EXPECT_EQ(tb->buttonHeight(), 30);
    for (uint16_t id : {kBtnBmp, kButton}) {
        auto* child = static_cast<TObjectHook*>(client->session->findObjectHook(id));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->widget()->parentWidget(), tb) << id;
        EXPECT_TRUE(child->isToolbarItem()) << id;
        EXPECT_EQ(child->alignMode(), 3) << id;
    }
    EXPECT_NE(qobject_cast<TButton*>(hookOf<TObjectHook>(*client, kButton)->widget()), nullptr);
    EXPECT_EQ(hookOf<TObjectHook>(*client, kBtnBmp)->widget()->width(), 30);  // a square as high as the bar

    // a right press on the bar reported with its position
    QTest::mousePress(tb, Qt::RightButton, {}, QPoint(250, 12));
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_MOUSEDOWN, kToolbar) == 1; }));
    const auto at = t().fields(t().find(wire::ZR_MOUSEDOWN, kToolbar), "Int Int");
    EXPECT_EQ(at.at(0).integer, 250);
    EXPECT_EQ(at.at(1).integer, 12);
    ASSERT_TRUE(settled(hook));  // the press waited for its answer

    // the message bar: the default prompt, the items newest first, at the bottom of the form and
    // outside its client rectangle
    TMsgBar* mb = bar->bar();
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->messageItem()->text(), QStringLiteral("Pronto"));
    EXPECT_EQ(hookOf<TMessageBarItemHook>(*client, kItemA)->item()->minimumWidth(), 120);
    ASSERT_TRUE(pumpUntil([&] {
        auto x = [&](uint16_t id) { return hookOf<TMessageBarItemHook>(*client, id)->item()->x(); };
        return mb->messageItem()->x() < x(kItemC) && x(kItemC) < x(kItemB) && x(kItemB) < x(kItemA);
    }));
    QWidget* window = hook->widget();
    EXPECT_EQ(mb->geometry().bottom(), window->height() - 1);
    EXPECT_EQ(mb->height(), 28);
    EXPECT_EQ(hook->clientRect().bottom(), window->height() - 1 - 27 - 2);  // the bar's height and a gap

    // the meter: the total clamped
    EXPECT_EQ(meter->meter()->progressBar()->maximum(), 65535);
}

TEST_F(ControlsSession, TimerReportsOneAtATimeOnlyForTheCurrentWindowUnlessLive) {
    auto* timer = hookOf<TTimerHook>(*client, kTimer);
    auto* barTimer = hookOf<TTimerHook>(*client, kBarTimer);
    auto* meter = hookOf<TMeterHook>(*client, kMeter)->meter();
    ASSERT_TRUE(timer->timer() && barTimer->timer());
    EXPECT_EQ(timer->timer()->interval(), 1000);  // 200 raised to the floor
    EXPECT_TRUE(timer->timer()->isActive());
    EXPECT_EQ(timer->timer()->parent(), hook->widget());
    EXPECT_EQ(barTimer->timer()->parent(), hookOf<TToolbarHook>(*client, kToolbar)->bar());
    // faster ticks for the test
    for (TTimerHook* h : {timer, barTimer}) {
        h->timer()->setStoredInterval(20);
        h->timer()->startStored();
    }

    // the first tick goes out; the server sits on it: nothing more meanwhile
    ASSERT_TRUE(pumpUntil([&] { return actions(kTimer) == 1; }));
    pumpFor(150ms);
    EXPECT_EQ(actions(kTimer), 1);
    // the answer comes (with a meter position): the next tick goes out
    actionDelayMs = 20;
    ASSERT_TRUE(pumpUntil([&] { return actions(kTimer) >= 3; }));
    EXPECT_TRUE(t().fields(t().find(wire::ZR_ACTION, kTimer), "").empty());
    // the timer outside the current window's widget never reported
    EXPECT_EQ(actions(kBarTimer), 0);
    // the meter showed each position before its answer went out
    ASSERT_TRUE(pumpUntil([&] { return meter->progressBar()->value() >= 10; }));
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_FALSE(paintsAtAnswer.empty());
        for (int p : paintsAtAnswer) EXPECT_GE(p, 1);
    }

    // a window that holds input drops the ticks
    ASSERT_TRUE(pumpUntil([&] { return !timer->isPending(); }));
    hook->blockInput(true, "test");
    pumpUntil([&] { return !timer->isPending(); });
    int before = actions(kTimer);
    pumpFor(150ms);
    EXPECT_EQ(actions(kTimer), before);
    // ... unless the timer is live
    MESSAGE_ZR_TM_SETLIVE live(kTimer);
    live.live = true;
    timer->ExecMessage(&live);
    ASSERT_TRUE(pumpUntil([&] { return actions(kTimer) > before; }));
    hook->blockInput(false, "test");
    // and a live timer outside the current window reports too
    MESSAGE_ZR_TM_SETLIVE barLive(kBarTimer);
    barLive.live = true;
    barTimer->ExecMessage(&barLive);
    ASSERT_TRUE(pumpUntil([&] { return actions(kBarTimer) >= 1; }));
    for (TTimerHook* h : {timer, barTimer}) h->timer()->stop();
    pumpUntil([&] { return !timer->isPending() && !barTimer->isPending(); });
}

// The demonstration form: its server tool bar with buttons, its message bar with items, and the
// meter that the form's timer drives through the server.
TEST(ControlsDemo, ToolbarMessageBarAndTimerDrivenMeter) {
    namespace d = ts::demo;
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    ASSERT_TRUE(pumpUntil([&] { return !client.session || (hookOf<TTimerHook>(client, d::kTimer) && client.session->mainHook()); },
                          kClientLimit) &&
                client.session)
        << server.wait(1s).text();
    auto* toolbar = hookOf<TToolbarHook>(client, d::kServerToolbar);
    ASSERT_TRUE(toolbar && toolbar->bar());
    for (uint16_t id : d::kToolbarButtons) {
        auto* button = hookOf<TObjectHook>(client, id);
        ASSERT_NE(button, nullptr);
        EXPECT_NE(qobject_cast<TButton*>(button->widget()), nullptr);
        EXPECT_EQ(button->widget()->parentWidget(), toolbar->bar());
        EXPECT_TRUE(button->isToolbarItem());
    }
    auto* bar = hookOf<TMessageBarHook>(client, d::kMessageBar);
    ASSERT_TRUE(bar && bar->bar());
    EXPECT_EQ(bar->bar()->messageItem()->text(), QStringLiteral("Pronto"));
    EXPECT_EQ(bar->bar()->items().size(), 3);
    EXPECT_EQ(hookOf<TMessageBarItemHook>(client, d::kMessageItems[0])->item()->text(), QStringLiteral("Usu\u00E1rio: ADMIN"));
    auto* meterHook = hookOf<TMeterHook>(client, d::kMeter);
    ASSERT_NE(meterHook, nullptr);
    QPointer<TMeter> meter = meterHook->meter();  // null once the session ended (its end frees it)
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->progressBar()->maximum(), d::kMeterSteps);
    // the timer's ticks move the meter (faster for the test)
    QPointer<TTimerHook> timerHook = hookOf<TTimerHook>(client, d::kTimer);
    ASSERT_TRUE(timerHook);
    QPointer<TTimer> timer = timerHook->timer();
    timer->setStoredInterval(20);
    timer->startStored();
    // each tick is a round trip through the server
    EXPECT_TRUE(pumpUntil([&] { return !meter || meter->progressBar()->value() >= 3; }, kClientLimit) && meter);
    if (timer) timer->stop();
    QPointer<TWindowHook> form = formHook(client);
    ASSERT_TRUE(form) << server.wait(1s).text();
    ASSERT_TRUE(pumpUntil([&] { return !form || !timerHook || (form->blockCount() == 0 && !timerHook->isPending()); },
                          kClientLimit) &&
                form && timerHook);
    closeForm(form, client, server);
}

}  // namespace
