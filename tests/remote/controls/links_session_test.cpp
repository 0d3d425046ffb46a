// The user events a control reports only when the server asks for them (click, double click, right
// click, the calendar's date and month changes), through a real session against the test server.
// The server switches each on and off in the set-up, in the order of a row; the event the user then
// makes reaches the server once when the flag was left on (twice would mean a doubled connection)
// and not at all when it was left off. One control per row, of each widget family the hooks link.
#include "formsession.h"

#include "remote/controls/calendar.h"
#include "remote/controls/chart.h"
#include "remote/controls/panels.h"
#include "remote/controls/registration.h"
#include "remote/controls/tsay.h"
#include "remote/controls/ttree.h"
#include "remote/entry/registration.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/tlistbox.h"
#include "remote/windows/registration.h"
#include "remote/windows/tbitmap.h"
#include "tests/support/wirecodes.h"

#include <QAbstractButton>
#include <QDate>
#include <QTest>

#include <functional>
#include <set>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_links_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

// What the user does to the control's widget. The widget's own signal stands for its mouse
// handling (tested with each control); what is under test is the way from the signal to the wire.
using Act = std::function<void(QWidget*)>;

template <class W, class F> Act on(F f) {
    return [f](QWidget* w) {
        W* widget = qobject_cast<W*>(w);
        ASSERT_NE(widget, nullptr) << w->metaObject()->className();
        f(widget);
    };
}

struct Row {
    const char* name;
    uint16_t create;
    uint16_t flag;
    std::vector<bool> toggles; // the flag's values, in order
    uint16_t event;
    Act act;
    int expected() const { return toggles.back() ? 1 : 0; }
};

const std::vector<bool> kOffOn{true, false, true}, kOnOff{true, false}, kOnTwice{true, true};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"label click", wire::ZR_CREATESAY, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TSay>([](TSay* w) { emit w->clicked(); })},
        {"label click left off", wire::ZR_CREATESAY, wire::ZR_HASSRVCLICK, kOnOff, wire::ZR_CLICK,
         on<TSay>([](TSay* w) { emit w->clicked(); })},
        {"label double click", wire::ZR_CREATESAY, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<TSay>([](TSay* w) { emit w->dlbclicked(); })},
        {"label double click asked twice", wire::ZR_CREATESAY, wire::ZR_HASSRVDBLCLICK, kOnTwice,
         wire::ZR_DBLCLICK, on<TSay>([](TSay* w) { emit w->dlbclicked(); })},
        {"label right click", wire::ZR_CREATESAY, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TSay>([](TSay* w) { emit w->rclicked(3, 4); })},
        {"label right click left off", wire::ZR_CREATESAY, wire::ZR_HASSRVMOUSEDOWN, kOnOff,
         wire::ZR_MOUSEDOWN, on<TSay>([](TSay* w) { emit w->rclicked(3, 4); })},
        {"tree click", wire::ZR_CREATETREE, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TCustomTree>([](TCustomTree* w) { emit w->clicked(); })},
        {"tree double click", wire::ZR_CREATETREE, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<TCustomTree>([](TCustomTree* w) { emit w->dlbclicked(); })},
        {"tree right click", wire::ZR_CREATETREE, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TCustomTree>([](TCustomTree* w) { emit w->rclicked(5, 6); })},
        {"tree right click asked twice", wire::ZR_CREATETREE, wire::ZR_HASSRVMOUSEDOWN, kOnTwice,
         wire::ZR_MOUSEDOWN, on<TCustomTree>([](TCustomTree* w) { emit w->rclicked(5, 6); })},
        {"list box click", wire::ZR_CREATELISTBOX, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TListBox>([](TListBox* w) { emit w->clicked(); })},
        {"list box double click", wire::ZR_CREATELISTBOX, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<TListBox>([](TListBox* w) { emit w->dlbclicked(); })},
        {"list box double click left off", wire::ZR_CREATELISTBOX, wire::ZR_HASSRVDBLCLICK, kOnOff,
         wire::ZR_DBLCLICK, on<TListBox>([](TListBox* w) { emit w->dlbclicked(); })},
        {"list box right click", wire::ZR_CREATELISTBOX, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TListBox>([](TListBox* w) { emit w->rclicked(1, 2); })},
        {"chart click", wire::ZR_CREATEGRAPHIC, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TZRGraphic>([](TZRGraphic* w) { emit w->clicked(); })},
        {"chart double click", wire::ZR_CREATEGRAPHIC, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<TZRGraphic>([](TZRGraphic* w) { emit w->dlbclicked(); })},
        {"chart right click", wire::ZR_CREATEGRAPHIC, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TZRGraphic>([](TZRGraphic* w) { emit w->rclicked(7, 8); })},
        {"panel click", wire::ZR_CREATEPANEL, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TPanel>([](TPanel* w) { emit w->clicked(); })},
        {"panel right click", wire::ZR_CREATEPANEL, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TPanel>([](TPanel* w) { emit w->rclicked(2, 2); })},
        {"bitmap click", wire::ZR_CREATEBMP, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<TBitmap>([](TBitmap* w) { emit w->clicked(); })},
        {"bitmap double click", wire::ZR_CREATEBMP, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<TBitmap>([](TBitmap* w) { emit w->dlbclicked(); })},
        {"calendar double click", wire::ZR_CREATECALEND, wire::ZR_HASSRVDBLCLICK, kOffOn, wire::ZR_DBLCLICK,
         on<ZrCalendEx>([](ZrCalendEx* w) { emit w->dlbclicked(); })},
        {"calendar month change", wire::ZR_CREATECALEND, wire::ZR_HASCHANGEMES, kOffOn, wire::ZR_CHANGEMES,
         on<ZrCalendEx>([](ZrCalendEx* w) { emit w->changeMonth(); })},
        {"calendar month change left off", wire::ZR_CREATECALEND, wire::ZR_HASCHANGEMES, kOnOff,
         wire::ZR_CHANGEMES, on<ZrCalendEx>([](ZrCalendEx* w) { emit w->changeMonth(); })},
        {"calendar date change", wire::ZR_CREATECALEND, wire::ZR_HASSRVCHANGE, kOffOn, wire::ZR_CHANGE,
         on<ZrCalendEx>([](ZrCalendEx* w) { emit w->changeDate(QDate(2024, 2, 28), QDate(2024, 2, 29)); })},
        {"browse right click", wire::ZR_CREATETCBROWSE, wire::ZR_HASSRVMOUSEDOWN, kOffOn, wire::ZR_MOUSEDOWN,
         on<TBrowseBase>([](TBrowseBase* w) { emit w->rclicked(9, 9); })},
        {"browse right click on the screen", wire::ZR_CREATETCBROWSE, wire::ZR_HASSRVMOUSEDOWN, kOffOn,
         wire::ZR_ABSMOUSEDOWN, on<TBrowseBase>([](TBrowseBase* w) { emit w->rAbsClicked(300, 400); })},
        {"browse right click on the screen left off", wire::ZR_CREATETCBROWSE, wire::ZR_HASSRVMOUSEDOWN,
         kOnOff, wire::ZR_ABSMOUSEDOWN,
         on<TBrowseBase>([](TBrowseBase* w) { emit w->rAbsClicked(300, 400); })},
        {"push button click", wire::ZR_CREATEBUTTON, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<QAbstractButton>([](QAbstractButton* w) { w->click(); })},
        {"push button click left off", wire::ZR_CREATEBUTTON, wire::ZR_HASSRVCLICK, kOnOff, wire::ZR_CLICK,
         on<QAbstractButton>([](QAbstractButton* w) { w->click(); })},
        {"bitmap button click", wire::ZR_CREATEBTNBMP, wire::ZR_HASSRVCLICK, kOffOn, wire::ZR_CLICK,
         on<QAbstractButton>([](QAbstractButton* w) { w->click(); })},
        {"bitmap button click left off", wire::ZR_CREATEBTNBMP, wire::ZR_HASSRVCLICK, kOnOff, wire::ZR_CLICK,
         on<QAbstractButton>([](QAbstractButton* w) { w->click(); })},
    };
    return all;
}

constexpr uint16_t kFirstId = 500;
uint16_t idOf(size_t row) {
    return static_cast<uint16_t>(kFirstId + row);
}

std::vector<ts::Message> linksForm() {
    // The form's own right click, switched as a control's.
    std::vector<std::vector<ts::Message>> controls{{{kForm, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}},
                                                    {kForm, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(false)}},
                                                    {kForm, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}}};
    for (size_t i = 0; i < rows().size(); ++i) {
        const Row& r = rows()[i];
        std::vector<ts::Message> toggles;
        for (bool value : r.toggles)
            toggles.push_back({idOf(i), r.flag, {f::Boolean(value)}});
        // Two columns of rows, so that every control lies inside the form.
        controls.push_back(placed(r.create, idOf(i), kForm, kForm,
                                  QRect(10 + int(i % 2) * 260, 10 + int(i / 2) * 34, 240, 30), toggles));
    }
    return form(controls);
}

struct EventLinksSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;

    void SetUp() override {
        server = std::make_unique<ts::Server>(
            responder.script(linksForm(), [](ts::Session& s, const ts::Message& m, bool& done) {
                // Right clicks wait for their answer without the commit bit.
                if (m.code == wire::ZR_MOUSEDOWN || m.code == wire::ZR_ABSMOUSEDOWN) {
                    s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                    return true;
                }
                return answer(s, m, done);
            }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        registerControlHooks();
        registerEntryHooks();
        registerWindowHooks();
        hook = activeForm(
            *client, [&] { return client->session->findObjectHook(idOf(rows().size() - 1)) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
    }
    template <class F> bool waits(F action) { return formsession::waits(hook, action); }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
};

TEST_F(EventLinksSession, EachEventReachesTheServerOnceWhenLeftOnAndNeverWhenLeftOff) {
    const Transcript& t = responder.transcript;
    for (size_t i = 0; i < rows().size(); ++i) {
        const Row& r = rows()[i];
        SCOPED_TRACE(r.name);
        auto* control = qobject_cast<TObjectHook*>(client->session->findObjectHook(idOf(i)));
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->widget(), nullptr);
        ASSERT_TRUE(settled(hook));
        r.act(control->widget());
        if (r.expected() > 0)
            EXPECT_TRUE(pumpUntil([&] { return t.count(r.event, idOf(i)) >= r.expected(); }));
        // A doubled link sends its second message once the first is answered.
        ASSERT_TRUE(settled(hook));
        pumpFor(150ms);
        EXPECT_EQ(t.count(r.event, idOf(i)), r.expected());
    }
}

// A right click on the form itself, beside its controls.
TEST_F(EventLinksSession, TheFormsRightClickReachesTheServerOnce) {
    const Transcript& t = responder.transcript;
    QWidget* window = hook->widget();
    EXPECT_TRUE(waits([&] { QTest::mouseClick(window, Qt::RightButton, {}, QPoint(4, 3)); }));
    pumpFor(150ms);
    ASSERT_EQ(t.count(wire::ZR_MOUSEDOWN, kForm), 1);
    const auto at = t.fields(t.find(wire::ZR_MOUSEDOWN, kForm), "Int Int");
    EXPECT_EQ(at.at(0).integer, 4);
    EXPECT_EQ(at.at(1).integer, 3);
}

} // namespace

}  // namespace controls_links_session_test
