// Forms, dialogs and buttons through a real session against the test server: the form's start and
// end, its window states, close requests and Escape, focus reports, and a server dialog.
#include "sessiontest.h"

#include "remote/windows/dialoghook.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/windowstyle.h"
#include "tests/support/wirecodes.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_formhook_test {

namespace {

namespace f = ts::f;

constexpr uint16_t kForm = 100;
constexpr int32_t kFormStyle = int32_t(winstyle::Caption | winstyle::SysMenu | winstyle::MinimizeBox);

std::vector<ts::Message> formStart(uint16_t id, uint16_t createCode, int32_t style, std::vector<ts::Message> more = {}) {
    std::vector<ts::Message> m{{1, createCode, {f::HandleC(id), f::HandleC(1)}},
                               {id, wire::ZR_SETSTYLE, {f::Int(style)}},
                               {id, wire::ZR_SETTEXT, {f::String("Formul\xE1rio")}}};
    m.insert(m.end(), more.begin(), more.end());
    m.push_back({id, wire::ZR_SHOW, {}});
    m.push_back({id, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// The end of the form asked for by a close request, then the end of the session.
bool endOnClose(ts::Session& s, const ts::Message& m, bool& done, uint16_t id) {
    if (m.code == wire::ZR_RETURN && m.objectId == id) {
        s.sendPack({{id, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
        done = true;
        return true;
    }
    return false;
}

TWindowHook* mainWindowHook(SessionClient& c) { return qobject_cast<TWindowHook*>(c.session->mainHook()); }

// The form's hook once its window shows `buttons` buttons, is active and holds no input back; null
// when that does not happen in time.
TWindowHook* activeForm(SessionClient& c, int buttons) {
    if (!pumpUntil([&] { return mainWindowHook(c) && mainWindowHook(c)->widget(); })) return nullptr;
    TWindowHook* hook = mainWindowHook(c);
    QWidget* window = hook->widget();
    if (!pumpUntil([&] { return window->isVisible() && window->findChildren<TButton*>().size() == buttons; }))
        return nullptr;
    window->activateWindow();
    if (!pumpUntil([&] { return window->isActiveWindow() && hook->blockCount() == 0; })) return nullptr;
    return hook;
}

TEST(FormHook, StartStatesCloseRequestsAndTheEnd) {
    Responder responder;
    std::atomic<int> closes{0};
    ts::Server server(responder.script(
        formStart(kForm, wire::ZR_CREATEFORM, kFormStyle,
                  {{kForm, wire::ZR_FORMHASINITBLOCK, {f::Boolean(true)}}}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) {
                // The first request only lets Escape close; the second ends the form.
                s.sendPack({++closes == 1 ? ts::Message{kForm, wire::ZR_ESCCLOSE, {f::Boolean(true)}}
                                          : ts::Message{kForm, wire::ZR_FORMEND, {}}});
                return false;
            }
            return endOnClose(s, m, done, kForm);
        }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_FORMSTART, kForm) == 1; })) << server.wait(1s).text();
    TWindowHook* hook = mainWindowHook(client);
    ASSERT_NE(hook, nullptr);
    auto* window = qobject_cast<TWindow*>(hook->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Formulário"));
    EXPECT_EQ(int(hook->windowFlags()), 0x1 | 0x2000 | 0x4000);
    // the form's start reports the coordinates first
    const int start = t.find(wire::ZR_FORMSTART, kForm);
    const int coords = t.find(wire::ZR_UPDATESERVERCOORDS, kForm);
    EXPECT_TRUE(coords >= 0 && coords < start);
    // the activation is not answered while the form runs
    EXPECT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; }));
    EXPECT_EQ(t.count(wire::ZR_RETURN, kForm), 0);
    EXPECT_TRUE(hook->activationPending());

    // one window state report per distinct state
    EXPECT_EQ(t.count(wire::ZR_TWINSTATE, kForm), 1);
    window->showNormal();
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_TWINSTATE, kForm), 1);
    window->showMinimized();
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_TWINSTATE, kForm) == 2; }));
    const int minimized = t.find(wire::ZR_TWINSTATE, kForm, t.find(wire::ZR_TWINSTATE, kForm) + 1);
    EXPECT_EQ(t.fields(minimized, "Int"), std::vector<ts::Field>{f::Int(int(Qt::WindowMinimized))});
    window->showNormal();
    // The platform may echo the minimise late, so the window can pass through the states again;
    // what must hold is that the reports end on the normal state and no two in a row repeat.
    auto states = [&] {
        std::vector<ts::Field> v;
        for (int i = t.find(wire::ZR_TWINSTATE, kForm); i >= 0; i = t.find(wire::ZR_TWINSTATE, kForm, i + 1))
            v.push_back(t.fields(i, "Int").at(0));
        return v;
    };
    ASSERT_TRUE(pumpUntil([&] {
        auto v = states();
        return v.size() >= 3 && v.back() == f::Int(0) && !(window->windowState() & Qt::WindowMinimized) &&
               hook->blockCount() == 0;
    }));
    {
        auto v = states();
        for (size_t i = 1; i < v.size(); ++i) EXPECT_NE(v[i], v[i - 1]) << "report " << i << " repeats a state";
    }

    // Escape is swallowed until the server lets it close; the close button asks the server
    QTest::keyClick(window, Qt::Key_Escape);
    pumpFor(150ms);
    EXPECT_EQ(t.count(wire::ZR_SYSCLOSE, kForm), 0);
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_SYSCLOSE, kForm) == 1 && hook->blockCount() == 0; }));
    pumpFor(50ms);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(t.count(wire::ZR_RETURN, kForm), 0);
    EXPECT_TRUE(window->escapeCloses());
    QTest::keyClick(window, Qt::Key_Escape);
    // the second request ends the form: only now is the activation answered, and the session ends
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    const int secondClose = t.find(wire::ZR_SYSCLOSE, kForm, t.find(wire::ZR_SYSCLOSE, kForm) + 1);
    const int answered = t.find(wire::ZR_RETURN, kForm);
    EXPECT_GT(secondClose, 0);
    EXPECT_GT(answered, secondClose);
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_TRUE(client.boxes.boxes.empty()) << client.boxes.boxes.front().text.toStdString();
}

// The server stops answering: a close the user asks for that the server has not acted on within
// the bound asks whether to end the session - by itself, once the close has waited that long, and
// at once at a later close. "Não" leaves the session waiting; "Sim" ends it as the user's end: the
// program's failure code, the connection-lost text in the error log and no further box. Whether
// the unanswered message is the close itself or one the client sent of its own (the window's state
// when it is shown), before the close.
TEST(FormHook, ACloseTheServerDoesNotActOnAsksToEndTheSession) {
    struct Case {
        const char* what;
        uint16_t silentOn;  // the first message the server leaves unanswered
    };
    const Case cases[] = {{"the close request", wire::ZR_SYSCLOSE},
                          {"the window's state, the client's own", wire::ZR_TWINSTATE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Responder responder;
        std::atomic<bool> silent{false};
        ts::Server server(responder.script(formStart(kForm, wire::ZR_CREATEFORM, kFormStyle),
                                           [&](ts::Session&, const ts::Message& m, bool&) {
                                               if (m.code == c.silentOn && m.objectId == kForm) silent = true;
                                               return silent.load();  // never answered from then on
                                           }));
        server.start();
        SessionClient client(server.port());
        TWindowHook* hook = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (hook = mainWindowHook(client)) && hook->widget() && hook->widget()->isVisible(); }));
        auto* window = qobject_cast<TWindow*>(hook->widget());
        // (the window's state is reported when it is shown)
        if (c.silentOn == wire::ZR_SYSCLOSE) ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; }));
        else ASSERT_TRUE(pumpUntil([&] { return silent.load(); }));
        Transcript& t = responder.transcript;
        client.boxes.answer = 4;  // "Não"
        window->close();
        pumpFor(100ms);
        EXPECT_TRUE(client.boxes.boxes.empty()) << "not before the server has been silent a while";
        // it comes by itself once the server has been silent that long
        ASSERT_TRUE(pumpUntil([&] { return !client.boxes.boxes.empty(); }, 10s)) << server.wait(1s).text();
        const QString question = QStringLiteral("O KORVA Application Server ainda não respondeu. Deseja encerrar a sessão?");
        ASSERT_EQ(client.boxes.boxes.size(), 1u);
        EXPECT_EQ(client.boxes.boxes[0].text, question);
        pumpFor(500ms);
        EXPECT_FALSE(client.ended());
        EXPECT_EQ(client.boxes.boxes.size(), 1u) << "asked once for a close";
        EXPECT_LE(t.count(wire::ZR_SYSCLOSE, kForm), 1);  // nothing gets past the unanswered request
        client.boxes.answer = 3;  // "Sim"
        window->close();          // asked at once now
        ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 5s));
        ASSERT_EQ(client.boxes.boxes.size(), 2u) << client.boxes.boxes.back().text.toStdString();
        EXPECT_EQ(client.boxes.boxes[1].text, question);
        EXPECT_EQ(client.terminal->exitCode(), -1);
        std::ifstream in((*client.app)->errorLogFileName());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("ERR0004: "), std::string::npos) << log;
        ts::Result r = server.wait(5s);
        EXPECT_TRUE(r.ok) << r.text();
    }
}

TEST(FormHook, FocusReportsWithTheirReasonsOneAtATime) {
    Responder responder;
    std::atomic<int> reports{0};
    std::vector<ts::Message> buttons;
    for (uint16_t id : {101, 102, 103}) {
        buttons.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(id), f::HandleC(kForm)}});
        buttons.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
        buttons.push_back({id, wire::ZR_SETTEXT, {f::String("B" + std::to_string(id))}});
        buttons.push_back(
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(10), f::Coords((id - 100) * 40), f::Coords(80), f::Coords(30)}});
    }
    ts::Server server(responder.script(formStart(kForm, wire::ZR_CREATEFORM, kFormStyle, buttons),
                                       [&](ts::Session&, const ts::Message& m, bool&) {
                                           // the fourth report is answered late
                                           if (m.code == wire::ZR_FOCUSCHANGED && ++reports == 4)
                                               std::this_thread::sleep_for(600ms);
                                           return false;
                                       }));
    server.start();
    SessionClient client(server.port());
    TWindowHook* hook = activeForm(client, 3);
    ASSERT_NE(hook, nullptr);
    QWidget* window = hook->widget();
    auto b = window->findChildren<TButton*>();
    std::sort(b.begin(), b.end(), [](TButton* x, TButton* y) { return x->text() < y->text(); });
    b[0]->setFocus(Qt::TabFocusReason);
    pumpFor(50ms);
    Transcript& t = responder.transcript;
    const int before = t.count(wire::ZR_FOCUSCHANGED, kForm);  // the first focus has nowhere to come from
    struct Move {
        std::function<void()> move;
        uint16_t from, to;
        char reason;
    } moves[] = {
        {[&] { QTest::keyClick(window, Qt::Key_Tab); }, 101, 102, '2'},
        {[&] { QTest::keyClick(window, Qt::Key_Backtab); }, 102, 101, '1'},
        {[&] { QTest::mouseClick(b[2], Qt::LeftButton); }, 101, 103, '0'},
    };
    int seen = before;
    for (const Move& m : moves) {
        m.move();
        ASSERT_TRUE(pumpUntil([&] {
            return t.count(wire::ZR_FOCUSCHANGED, kForm) == seen + 1 && hook->blockCount() == 0;
        })) << m.from
            << "->" << m.to;
        ++seen;
        const int at = t.find(wire::ZR_FOCUSCHANGED, kForm, [&] {
            int i = -1;
            for (int k = 0; k < seen; ++k) i = t.find(wire::ZR_FOCUSCHANGED, kForm, i + 1);
            return i;
        }());
        EXPECT_EQ(t.fields(at, "HandleC HandleC Char"),
                  (std::vector<ts::Field>{f::HandleC(m.from), f::HandleC(m.to), f::Char(m.reason)}));
    }
    // while a report is out, further moves are not reported
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_FOCUSCHANGED, kForm) == seen + 1; }));
    b[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0 && !(hook->state() & TWindowHook::StateFocusPending); }));
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_FOCUSCHANGED, kForm), seen + 1);
    client.terminal.reset();
    server.wait(5s);
}

TEST(FormHook, TypingDuringAClickIsReplayedInOrderIntoItsField) {
    Responder responder;
    ts::Server server(responder.script(
        formStart(kForm, wire::ZR_CREATEFORM, kFormStyle,
                  {{1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(101), f::HandleC(kForm)}},
                   {101, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                   {101,
                    wire::ZR_SETBOUNDS,
                    {f::Boolean(false), f::Coords(10), f::Coords(10), f::Coords(80), f::Coords(30)}},
                   {101, wire::ZR_HASSRVCLICK, {f::Boolean(true)}}}),
        [&](ts::Session&, const ts::Message& m, bool&) {
            if (m.code == wire::ZR_CLICK) std::this_thread::sleep_for(500ms);  // a slow answer
            return false;
        }));
    server.start();
    SessionClient client(server.port());
    TWindowHook* hook = activeForm(client, 1);
    ASSERT_NE(hook, nullptr);
    QWidget* window = hook->widget();
    auto* field = new QLineEdit(window);
    field->setGeometry(10, 60, 120, 24);
    field->show();
    TButton* button = window->findChild<TButton*>();
    button->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    Transcript& t = responder.transcript;
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, 101) == 1; }));
    EXPECT_GT(hook->blockCount(), 0u);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(pumpUntil([&] { return field->text() == "abc"; })) << field->text().toStdString();
    EXPECT_EQ(hook->blockCount(), 0u);
    client.terminal.reset();
    server.wait(5s);
}

TEST(DialogHook, ServerDialogPlacedShownClosedAndFreed) {
    constexpr uint16_t kDialog = 200;
    Responder responder;
    const int32_t style = int32_t(winstyle::Popup | winstyle::Caption);  // frameless: its bounds are its geometry
    ts::Server server(responder.script(
        formStart(kDialog, wire::ZR_CREATEDIALOG, style,
                  {{kDialog,
                    wire::ZR_SETBOUNDS,
                    {f::Boolean(false), f::Coords(30), f::Coords(40), f::Coords(260), f::Coords(150)}}}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_SYSCLOSE && m.objectId == kDialog) {
                s.sendPack({{kDialog, wire::ZR_FORMEND, {}}});
                return false;
            }
            return endOnClose(s, m, done, kDialog);
        }));
    server.start();
    SessionClient client(server.port());
    ASSERT_TRUE(pumpUntil([&] {
        auto* h = qobject_cast<TModalDialogHook*>(client.session->mainHook());
        return h && h->dialog() && h->dialog()->isVisible() && h->blockCount() == 0;
    })) << server.wait(1s).text();
    auto* hook = qobject_cast<TModalDialogHook*>(client.session->mainHook());
    QPointer<TModalDialog> dialog = hook->dialog();
    EXPECT_EQ(int(hook->windowFlags()), 0x800);
    EXPECT_FALSE(dialog->hasFrame());
    EXPECT_FALSE(dialog->isInWorkspace());
    EXPECT_EQ(dialog->geometry(), QRect(30, 40, 260, 150));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Formulário"));
    dialog->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(responder.transcript.count(wire::ZR_SYSCLOSE, kDialog), 1);
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

// A click on a form with aligned controls reports, in the click's own pack and before it, the
// coordinates of the window and then of every visible aligned control in the order they were
// aligned, each as the bytes the server's codec makes of that widget's frame and client sizes.
TEST(FormHook, ClickReportsTheCoordinatesOfTheWindowAndItsAlignedControls) {
    constexpr uint16_t kFirst = 200, kTarget = 205;
    std::vector<ts::Message> more{
        {kForm,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(600), f::Coords(400)}}};
    auto button = [&](uint16_t id, const char* text, int align) {
        more.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(id), f::HandleC(kForm)}});
        more.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
        more.push_back({id, wire::ZR_SETTEXT, {f::String(text)}});
        more.push_back({id,
                        wire::ZR_SETBOUNDS,
                        {f::Boolean(false), f::Coords(250), f::Coords(180), f::Coords(90), f::Coords(24)}});
        if (align) more.push_back({id, wire::ZR_SETALIGN, {f::Int(align)}});
        more.push_back({id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
        more.push_back({id, wire::ZR_SHOW, {}});
    };
    // Docked to the top, the bottom, the left, the right and the client area.
    for (int i = 0; i < 5; ++i) button(uint16_t(kFirst + i), "Docado", 1 + i);
    button(kTarget, "Alvo", 0);
    Responder responder;
    ts::Server server(responder.script(formStart(kForm, wire::ZR_CREATEFORM, kFormStyle, more),
                                       [&](ts::Session& s, const ts::Message& m, bool& done) {
                                           if (m.code == wire::ZR_SYSCLOSE) {
                                               s.sendPack({{kForm, wire::ZR_FORMEND, {}}});
                                               return false;
                                           }
                                           return endOnClose(s, m, done, kForm);
                                       }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, 6);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TButton* target = nullptr;
    for (TButton* b : hook->widget()->findChildren<TButton*>())
        if (b->text() == QLatin1String("Alvo")) target = b;
    ASSERT_NE(target, nullptr);
    target->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return target->hasFocus() && hook->blockCount() == 0; }));
    pumpFor(100ms);
    QTest::mouseClick(target, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kTarget) == 1 && hook->blockCount() == 0; }))
        << server.wait(1s).text();

    auto expectedBody = [](TObjectHook* h) {
        QRect frame, inner;
        h->getBounds(frame, inner, false);
        return ts::encodeFields({f::Coords(int16_t(frame.left())), f::Coords(int16_t(frame.top())),
                                 f::Coords(int16_t(frame.width())), f::Coords(int16_t(frame.height())),
                                 f::Coords(int16_t(inner.width())), f::Coords(int16_t(inner.height()))});
    };
    const std::vector<uint16_t> ids{kForm, kFirst, uint16_t(kFirst + 1), uint16_t(kFirst + 2), uint16_t(kFirst + 3),
                                    uint16_t(kFirst + 4)};
    // The reports just before the click, in its pack, one per object as the objects are now; and
    // nothing of an earlier report left in that pack.
    auto expectReports = [&](int click) {
        const int first = click - int(ids.size());
        ASSERT_GE(first, 0);
        const auto all = t.messages();
        for (size_t i = 0; i < ids.size(); ++i) {
            const int at = first + int(i);
            SCOPED_TRACE(ids[i]);
            EXPECT_EQ(all[at].code, wire::ZR_UPDATESERVERCOORDS);
            EXPECT_EQ(all[at].objectId, ids[i]);
            EXPECT_EQ(t.pack(at), t.pack(click));
            TObjectHook* h = ids[i] == kForm ? hook : hook->findObjectHook(ids[i]);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(t.body(at), expectedBody(h));
        }
        if (first > 0)
            EXPECT_FALSE(all[first - 1].code == wire::ZR_UPDATESERVERCOORDS &&
                         t.pack(first - 1) == t.pack(click));
    };
    const int click = t.find(wire::ZR_CLICK, kTarget);
    {
        SCOPED_TRACE("first click");
        expectReports(click);
    }
    // A second click after the form was resized: the reports give the new places, each once.
    hook->widget()->resize(hook->widget()->width() + 70, hook->widget()->height() + 40);
    pumpFor(100ms);
    QTest::mouseClick(target, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kTarget) == 2 && hook->blockCount() == 0; }))
        << server.wait(1s).text();
    {
        SCOPED_TRACE("second click");
        expectReports(t.find(wire::ZR_CLICK, kTarget, click + 1));
    }

    hook->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(server.wait(10s).ok);
}

}  // namespace

}  // namespace windows_formhook_test
