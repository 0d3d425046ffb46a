// Typing as a Brazilian user types, on a real X server: a private Xvfb with a window manager whose
// keyboard map is Brazilian (setxkbmap br), the client on the xcb platform with the toolkit's
// compose input context, keys pressed by xdotool through the XTEST extension. Dead keys (acute,
// tilde) compose their accents in the input method, which commits them as text; the cedilla has
// its own key. Each value is checked as the test server received it, in the session's code page.
// The tests of typing into fields run against a server that answers at once and against one at a
// distance (its answers to the messages that wait come 150 ms late), with the same values
// expected. Without Xvfb, jwm, setxkbmap or xdotool the tests skip; under CI (CI=true) they fail
// with the tool's output.
#include "entrysession.h"
#include "fourglsession.h"

#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/controls/registration.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/gethook.h"
#include "remote/entry/multiget.h"
#include "remote/entry/registration.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/tget.h"
#include "remote/entry/vscrollbar.h"
#include "tests/server/browsepages.h"
#include "tests/support/childproc.h"
#include "tests/support/delayrelay.h"
#include "tests/support/twofields.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"
#include "tests/support/xvfb.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace b = ts::browse;
namespace v = ts::v;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether `setxkbmap -query` printed that layout.
bool layoutIs(const std::string& query, const std::string& layout) {
    std::istringstream lines(query);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("layout:", 0) != 0) continue;
        const size_t at = line.find_first_not_of(' ', 7);
        return at != std::string::npos && line.substr(at) == layout;
    }
    return false;
}

// The private display for one test: Xvfb, the jwm window manager, the Brazilian keyboard map. The
// application made afterwards uses it (DISPLAY, QT_QPA_PLATFORM=xcb, QT_IM_MODULE=compose).
class BrazilianDisplay {
public:
    BrazilianDisplay() {
        m_dir = std::filesystem::temp_directory_path().string() + "/lf-kb-XXXXXX";
        if (!::mkdtemp(m_dir.data())) {
            failure = "no temporary folder";
            return;
        }
        m_x = std::make_unique<XvfbServer>(m_dir, std::vector<std::string>{"1024x768x24"});
        if (m_x->display.empty()) {
            failure = m_x->failure;
            return;
        }
        m_display = m_x->display;
        ::setenv("DISPLAY", m_display.c_str(), 1);
        // The window manager is up once it has set the supported-hints property on the root window.
        bool up = false;
        const auto started =
            startWindowManager(m_wm, {"jwm", "-display", m_display}, m_dir + "/jwm.log", m_dir + "/root.txt");
        for (int i = 0; i < 100 && !up; ++i) {  // at most about 10 s
            up = started();
            if (!up) ::usleep(100000);
        }
        if (!up) {
            failure = "jwm did not come up: " + fileText(m_dir + "/jwm.log");
            return;
        }
        // The keyboard map once the window manager holds its connection.
        const std::string map = m_dir + "/setxkbmap.out";
        if (childproc::run({"setxkbmap", "-display", m_display, "br"}, map, "", 10000) != 0 ||
            childproc::run({"setxkbmap", "-display", m_display, "-query"}, map, "", 10000) != 0 ||
            !layoutIs(fileText(map), "br")) {
            failure = "setxkbmap br failed: " + fileText(map);
            return;
        }
        // xdotool answers once it reaches the display.
        const std::string probe = m_dir + "/xdotool.out";
        if (childproc::run({"xdotool", "getmouselocation"}, probe, "", 10000) != 0) {
            failure = "xdotool failed: " + fileText(probe);
            return;
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("QT_IM_MODULE", "compose", 1);
        // No session bus: without an address the D-Bus library would launch one through the X
        // display, which can take longer than the test server waits for the client's hello.
        m_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_dir + "/no-bus").c_str(), 1);
        ready = true;
    }
    ~BrazilianDisplay() {
        m_wm.stop();
        m_x.reset();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("QT_IM_MODULE");
        ::unsetenv("DISPLAY");
        if (m_bus.empty()) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Presses the keys (X key names) one after the other into the window with the input focus,
    // as the user would; the event loop runs meanwhile.
    void keys(const std::vector<std::string>& names, int delayMs = 40) const {
        std::vector<std::string> args{"xdotool", "key", "--delay", std::to_string(delayMs)};
        args.insert(args.end(), names.begin(), names.end());
        run(args);
    }
    // Presses the keys while the client's GUI thread is busy, as when the user types on while a
    // form is being built: the display queues them, and the client reads them in one go once it
    // is free again.
    void keysWhileBusy(const std::vector<std::string>& names) const {
        std::vector<std::string> args{"xdotool", "key", "--delay", "5"};
        args.insert(args.end(), names.begin(), names.end());
        childproc::Background tool;
        tool.start(args, m_dir + "/xdotool.run");
        for (int i = 0; i < 3000 && tool.running(); ++i) ::usleep(10000);  // at most 30 s
        // the last events on their way to the client: a round trip on its own connection to the
        // display comes back behind every event the display had for it (still unread, as the busy
        // client leaves them)
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (xcb_connection_t* c = x11->connection())
                free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        pumpFor(300ms);
    }
    // Types plain text (letters and blanks).
    void type(const std::string& text, int delayMs = 40) const {
        run({"xdotool", "type", "--delay", std::to_string(delayMs), text});
    }
    // Any xdotool command chain (mouse moves, presses, the wheel's buttons 4 and 5).
    void xdotool(const std::vector<std::string>& commands) const {
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), commands.begin(), commands.end());
        run(args);
    }

    bool ready = false;
    std::string failure;

private:
    void run(const std::vector<std::string>& args) const {
        // xdotool runs on its own while the toolkit takes the keys in.
        childproc::Background tool;
        tool.start(args, m_dir + "/xdotool.run");
        pumpUntil([&] { return !tool.running(); }, 30s);
        pumpFor(100ms);
    }
    std::string m_dir;
    std::string m_display;
    std::string m_bus;
    std::unique_ptr<XvfbServer> m_x;
    childproc::Background m_wm;
};

// The test server waits this long for the client's connection: a client starting on its own X
// display takes longer than on the offscreen platform when the machine is busy.
ts::Server::Options slowClient() {
    ts::Server::Options o;
    o.acceptWithin = std::chrono::seconds(60);
    return o;
}

#define NEED_DISPLAY(d)                       \
    do {                                      \
        if (!(d).ready) LF_UNAVAILABLE((d).failure); \
    } while (0)

// "ação" on a Brazilian keyboard: a, the cedilla key, the tilde dead key then a, o.
const std::vector<std::string> kAcao{"a", "ccedilla", "dead_tilde", "a", "o"};
// "João": Shift+j, o, the tilde dead key then a, o.
const std::vector<std::string> kJoao{"shift+j", "o", "dead_tilde", "a", "o"};

constexpr uint16_t kChar = 401, kMemo = 402, kEntry = 403;

std::vector<ts::Message> formControls(b::Pager& pager) {
    using entrysession::f::Boolean;
    using entrysession::f::Coords;
    using entrysession::f::HandleC;
    namespace fs = formsession;
    std::vector<ts::Message> m =
        fs::placed(wire::ZR_CREATEGET, kChar, fs::kForm, fs::kForm, QRect(20, 20, 200, 24),
                   {{kChar, wire::ZR_SETPICTURE, {ts::f::String("XXXXXXXX")}},
                    {kChar, wire::ZR_UPDATECLIENTVALUE, {ts::f::Value(v::C("        "))}}});
    for (const ts::Message& x :
         fs::placed(wire::ZR_CREATEMULTIGET, kMemo, fs::kForm, fs::kForm, QRect(20, 60, 300, 80)))
        m.push_back(x);
    std::vector<ts::Message> browse{{1, wire::ZR_CREATEGETDADOS, {HandleC(kEntry), HandleC(fs::kForm)}},
                                    {kEntry, wire::ZR_SETPARENTWINDOW, {HandleC(fs::kForm)}},
                                    {kEntry, wire::ZR_SETBOUNDS, {Boolean(false), Coords(20), Coords(160), Coords(300), Coords(160)}}};
    for (auto& s : pager.setup()) browse.push_back(s);
    for (auto& s : pager.page(4)) browse.push_back(s);
    browse.push_back({kEntry, wire::ZR_SHOW, {}});
    m.insert(m.end(), browse.begin(), browse.end());
    return m;
}

// Gives the widget the focus inside the active window and waits until the window is free.
bool focusIn(QWidget* w, TWindowHook* hook) {
    w->activateWindow();
    return formsession::focusOn(w, hook);
}

// The server's answer delay in milliseconds.
class TypingAtADistance : public ::testing::TestWithParam<int> {
protected:
    std::chrono::milliseconds answerDelay() const { return std::chrono::milliseconds(GetParam()); }
};

TEST_P(TypingAtADistance, DeadKeyAccentsReachTheEditFieldTheMemoAndTheDataEntryBrowse) {
    BrazilianDisplay display;
    NEED_DISPLAY(display);
    registerEntryHooks();
    Responder responder;
    responder.answerDelay = answerDelay();
    b::Pager pager(kEntry, 50, 3, 1);
    // the session keeps accents in its edit fields (ZR_GETSETACENTO)
    const ts::Message accents{1, wire::ZR_GETSETACENTO, {ts::f::Boolean(true)}};
    ts::Server server(responder.script(entrysession::form({formControls(pager)}, {accents}),
                                       [&](ts::Session& s, const ts::Message& m, bool& done) {
                                           std::vector<ts::Message> page;
                                           if (pager.react(m, responder.transcript.lastBody(), page)) {
                                               s.sendPack(page);
                                               return false;
                                           }
                                           return endFormOnClose(s, m, done, formsession::kForm);
                                       }),
                      slowClient());
    server.start();
    SessionClient client(server.port());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Transcript& t = responder.transcript;
    TWindowHook* hook = formsession::activeForm(client, [&] {
        auto* g = hookOf<TGetDadosHook>(client, kEntry);
        return g && g->getDados() && g->getDados()->rowCount() > 0;
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGet* field = hookOf<TGetHook>(client, kChar)->field();
    TMultiGet* memo = hookOf<TMultiGetHook>(client, kMemo)->editor();
    TGetDados* entry = hookOf<TGetDadosHook>(client, kEntry)->getDados();
    ASSERT_TRUE(field && memo && entry);

    // the edit field with a picture: "ação", sent when Tab leaves it
    ASSERT_TRUE(focusIn(field, hook));
    display.keys(kAcao);
    EXPECT_EQ(field->text(), QString::fromLatin1("a\xE7\xE3o    "));
    display.keys({"Tab"});
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar) == 1; }))
        << field->text().toStdString();
    EXPECT_EQ(entrysession::sentValues(t, kChar), std::vector<ts::Variant>{v::C("a\xE7\xE3o    ")});

    // the memo: "João", then " ação" typed while the client is busy: the accent composed from
    // the keys read together keeps its place among them; sent when Tab leaves it
    ASSERT_TRUE(focusIn(memo, hook));
    display.keys(kJoao);
    EXPECT_EQ(memo->toPlainText(), QString::fromLatin1("Jo\xE3o"));
    std::vector<std::string> burst{"space"};
    burst.insert(burst.end(), kAcao.begin(), kAcao.end());
    display.keysWhileBusy(burst);
    // (a loaded machine may still be delivering the last keys)
    const QString both = QString::fromLatin1("Jo\xE3o a\xE7\xE3o");
    EXPECT_TRUE(pumpUntil([&] { return memo->toPlainText() == both; }, 5s)) << memo->toPlainText().toStdString();
    display.keys({"Tab"});
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kMemo) >= 1; }));
    EXPECT_EQ(entrysession::sentValues(t, kMemo).back(), v::C("Jo\xE3o a\xE7\xE3o"));

    // the data-entry browse: an accented first character starts the edit with that character
    ASSERT_TRUE(focusIn(entry, hook));
    display.keys({"dead_acute", "a"});
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_GETDADOSEDIT, kEntry) == 1; }));
    const auto edit = t.fields(t.find(wire::ZR_GETDADOSEDIT, kEntry), "String Word Int Int Int Int Int");
    EXPECT_EQ(edit.at(0).bytes, "\xE1");
    EXPECT_EQ(edit.at(1).integer, 0xE1);

    // Two plain fields of another window, keys typed while the client is busy: a Tab read before the
    // accent takes the accent to the next field, as it would had the keys come one by one; a key
    // that deletes the field before the accent comes leaves the accent to the field that has the
    // focus then (if any), and nothing reaches the deleted one.
    {
        TwoFields fields;
        ASSERT_TRUE(fields.show());
        QLineEdit* first = fields.first;
        QLineEdit* second = fields.second;
        display.keysWhileBusy({"a", "Tab", "dead_tilde", "a"});
        EXPECT_TRUE(pumpUntil([&] { return second->text() == QString::fromLatin1("\xE3"); }, 5s))
            << first->text().toStdString() << " | " << second->text().toStdString();
        EXPECT_EQ(first->text(), QStringLiteral("a"));

        struct DeleteOnX : QObject {
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_X) return false;
                delete o;
                return true;
            }
        } deleter;
        second->installEventFilter(&deleter);
        QPointer<QLineEdit> gone(second);
        display.keysWhileBusy({"x", "dead_acute", "e"});
        EXPECT_TRUE(pumpUntil([&] { return gone.isNull(); }, 5s));
        pumpFor(200ms);
        EXPECT_EQ(first->text(), QApplication::focusWidget() == first ? QString::fromLatin1("a\xE9") : QStringLiteral("a"));
    }

    ASSERT_TRUE(formsession::settled(hook));
    formsession::closeForm(hook, client, server);
}

// Accented words typed over a value the user arrives at as a user does - a real click into the
// field and Tab from the field before - where the field selects its whole text: the dead keys do
// not touch the selection, the first letter (plain, or composed by the input method) replaces it,
// and the word reaches the server.
TEST_P(TypingAtADistance, AccentsTypedOverTheSelectedValueOfAFieldReachedByClickOrTab) {
    BrazilianDisplay display;
    NEED_DISPLAY(display);
    registerEntryHooks();
    constexpr uint16_t kBefore = 405, kOver = 406;
    namespace fs = formsession;
    std::vector<ts::Message> controls;
    for (const auto& [id, y, value] : {std::tuple{kBefore, 20, "Antigo  "}, std::tuple{kOver, 60, "Velho   "}})
        for (const ts::Message& m :
             fs::placed(wire::ZR_CREATEGET, id, fs::kForm, fs::kForm, QRect(20, y, 200, 24),
                        {{id, wire::ZR_SETPICTURE, {ts::f::String("XXXXXXXX")}},
                         {id, wire::ZR_UPDATECLIENTVALUE, {ts::f::Value(v::C(value))}}}))
            controls.push_back(m);
    const ts::Message accents{1, wire::ZR_GETSETACENTO, {ts::f::Boolean(true)}};
    Responder responder;
    responder.answerDelay = answerDelay();
    ts::Server server(responder.script(entrysession::form({controls}, {accents}),
                                       [&](ts::Session& s, const ts::Message& m, bool& done) {
                                           return endFormOnClose(s, m, done, fs::kForm);
                                       }),
                      slowClient());
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = fs::activeForm(client, [&] { return hookOf<TGetHook>(client, kOver) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGet* before = hookOf<TGetHook>(client, kBefore)->field();
    TGet* over = hookOf<TGetHook>(client, kOver)->field();
    ASSERT_TRUE(before && over);
    // The pointer is moved off first: a synchronous move to where the pointer already is (the
    // click of the row before) waits for a motion that never comes.
    const auto clickInto = [&](TGet* field) {
        QWidget* top = field->window();
        const QPoint p = field->mapTo(top, field->rect().center());
        const std::string window = std::to_string(top->winId());
        display.xdotool({"mousemove", "--window", window, "--sync", std::to_string(p.x() + 5), std::to_string(p.y() + 5),
                         "mousemove", "--window", window, "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    };
    const auto wholeTextSelected = [&] {
        return pumpUntil([&] { return over->hasFocus() && over->selectedText() == over->text(); }, 10s);
    };

    const struct {
        const char* how;
        bool byTab;
        std::vector<std::string> keys;
        const char* sent;
    } rows[] = {
        {"a click into the field", false, kAcao, "a\xE7\xE3o    "},
        {"a click into the field, an accented first letter", false, {"dead_acute", "shift+a", "g", "u", "a"},
         "\xC1gua    "},
        {"Tab from the field before", true, kJoao, "Jo\xE3o    "},
        {"Tab from the field before, an accented first letter", true, {"dead_acute", "shift+o", "t", "i", "m", "o"},
         "\xD3timo   "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        ASSERT_TRUE(fs::settled(hook));
        const size_t sentBefore = entrysession::sentValues(t, kOver).size();
        if (row.byTab) {
            clickInto(before);
            ASSERT_TRUE(pumpUntil([&] { return before->hasFocus(); }, 10s));
            ASSERT_TRUE(fs::settled(hook));
            display.keys({"Tab"});
        } else {
            clickInto(over);
        }
        ASSERT_TRUE(wholeTextSelected()) << over->text().toStdString() << " selected "
                                         << over->selectedText().toStdString();
        display.keys(row.keys);
        display.keys({"Tab"});
        ASSERT_TRUE(pumpUntil([&] { return entrysession::sentValues(t, kOver).size() > sentBefore; }, 10s))
            << over->text().toStdString();
        EXPECT_EQ(entrysession::sentValues(t, kOver).back(), v::C(row.sent));
    }

    ASSERT_TRUE(fs::settled(hook));
    fs::closeForm(hook, client, server);
}

constexpr uint16_t kPaged = 404;

// The fields of the last message of that code and id.
std::vector<ts::Field> lastFields(const Transcript& t, uint16_t code, uint16_t id, const char* kinds) {
    int last = -1;
    for (int i = t.find(code, id); i >= 0; i = t.find(code, id, i + 1)) last = i;
    return last < 0 ? std::vector<ts::Field>{} : t.fields(last, kinds);
}

// The browse's own scroll bar under the real wheel: one notch asks the server for the row the
// desktop's wheel lines further, as the arrows ask, and the thumb moves only with the answer. A text
// dragged from another program's line edit onto the edit field is refused: the field keeps its
// value (the same drag onto a plain line edit shows that the drag itself works).
TEST(TypingXvfb, TheBrowseBarsWheelAsksTheServerAndTheFieldRefusesADrag) {
    BrazilianDisplay display;
    NEED_DISPLAY(display);
    registerEntryHooks();
    Responder responder;
    b::Pager pager(kPaged, 300, 3, 0);
    std::vector<ts::Message> controls = formsession::placed(
        wire::ZR_CREATEGET, kChar, formsession::kForm, formsession::kForm, QRect(20, 20, 200, 24),
        {{kChar, wire::ZR_SETPICTURE, {ts::f::String("XXXXXXXX")}},
         {kChar, wire::ZR_UPDATECLIENTVALUE, {ts::f::Value(v::C("abc     "))}}});
    controls.push_back({1, wire::ZR_CREATETCBROWSE, {ts::f::HandleC(kPaged), ts::f::HandleC(formsession::kForm)}});
    controls.push_back({kPaged, wire::ZR_SETPARENTWINDOW, {ts::f::HandleC(formsession::kForm)}});
    controls.push_back({kPaged, wire::ZR_SETBOUNDS,
                        {ts::f::Boolean(false), ts::f::Coords(20), ts::f::Coords(60), ts::f::Coords(300), ts::f::Coords(200)}});
    for (auto& m : pager.setup()) controls.push_back(m);
    for (auto& m : pager.page(6)) controls.push_back(m);
    controls.push_back({kPaged, wire::ZR_SHOW, {}});
    ts::Server server(responder.script(formsession::form({controls}), [&](ts::Session& s, const ts::Message& m, bool& done) {
        std::vector<ts::Message> page;
        if (pager.react(m, responder.transcript.lastBody(), page)) {
            s.sendPack(page);
            return false;
        }
        return endFormOnClose(s, m, done, formsession::kForm);
    }), slowClient());
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = formsession::activeForm(client, [&] {
        auto* h = hookOf<TCBrowseHook>(client, kPaged);
        return h && h->browse() && h->browse()->scrollbar() && h->browse()->scrollbar()->scrollBar() &&
               h->browse()->scrollbar()->scrollBar()->maximum() == 300;
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TCBrowse* browse = hookOf<TCBrowseHook>(client, kPaged)->browse();
    TVerticalScrollbarInternal* bar = browse->scrollbar()->scrollBar();
    TGet* field = hookOf<TGetHook>(client, kChar)->field();
    ASSERT_TRUE(focusIn(browse, hook));

    auto at = [](QWidget* w) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        return std::vector<std::string>{"mousemove", std::to_string(p.x()), std::to_string(p.y())};
    };
    const int step = QApplication::wheelScrollLines();
    for (const char* button : {"5", "4"}) {
        SCOPED_TRACE(button);
        const int from = bar->value();
        const int asked = t.count(wire::ZR_TCBROWSEGOPOSITION, kPaged), lines = t.count(wire::ZR_TCBROWSELINEDOWN, kPaged) + t.count(wire::ZR_TCBROWSELINEUP, kPaged);
        std::vector<std::string> wheel = at(bar);
        wheel.insert(wheel.end(), {"click", button});
        display.xdotool(wheel);
        ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_TCBROWSEGOPOSITION, kPaged) == asked + 1; }));
        const int to = std::string(button) == "5" ? from + step : from - step;
        EXPECT_EQ(lastFields(t, wire::ZR_TCBROWSEGOPOSITION, kPaged, "Boolean Int Int").at(1).integer, to);
        EXPECT_EQ(t.count(wire::ZR_TCBROWSELINEDOWN, kPaged) + t.count(wire::ZR_TCBROWSELINEUP, kPaged), lines);  // not the table's own wheel
        ASSERT_TRUE(pumpUntil([&] { return pager.current() == to && bar->value() == to; })) << bar->value();
        ASSERT_TRUE(formsession::settled(hook));
    }

    // The keys a person pages with, pressed on the keyboard after a click into the rows: each asks
    // the server once for its move.
    std::vector<std::string> row = at(browse->viewport());
    row.insert(row.end(), {"click", "1"});
    display.xdotool(row);
    ASSERT_TRUE(pumpUntil([&] { return browse->hasFocus(); }));
    ASSERT_TRUE(formsession::settled(hook));
    for (const auto& [key, asked] : std::vector<std::pair<std::string, uint16_t>>{
             {"Down", wire::ZR_TCBROWSELINEDOWN}, {"Next", wire::ZR_TCBROWSEPAGEDOWN},
             {"Up", wire::ZR_TCBROWSELINEUP}, {"Prior", wire::ZR_TCBROWSEPAGEUP},
             {"End", wire::ZR_TCBROWSEBOTTOM}, {"Home", wire::ZR_TCBROWSETOP}}) {
        SCOPED_TRACE(key);
        const uint16_t code = asked;
        const int before = t.count(code, kPaged);
        display.keys({key});
        ASSERT_TRUE(pumpUntil([&] { return t.count(code, kPaged) >= before + 1; }));
        ASSERT_TRUE(formsession::settled(hook));
        EXPECT_EQ(t.count(code, kPaged), before + 1);  // one request a key
    }

    // a drag from another program's line edit
    QWidget other;
    other.setWindowTitle(QStringLiteral("origem"));
    auto* source = new QLineEdit(QStringLiteral("zz"), &other);
    auto* plain = new QLineEdit(&other);
    source->setDragEnabled(true);
    source->setGeometry(10, 10, 120, 24);
    plain->setGeometry(10, 60, 120, 24);
    other.resize(160, 100);
    other.move(600, 300);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 10000));
    pumpFor(300ms);
    auto drag = [&](QWidget* to) {
        source->selectAll();
        const QPoint from = source->mapToGlobal(QPoint(8, source->height() / 2));
        const QPoint target = to->mapToGlobal(to->rect().center());
        display.xdotool({"mousemove", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1", "sleep", "0.3",
                         "mousemove", std::to_string(from.x() + 20), std::to_string(from.y() + 5), "sleep", "0.3",
                         "mousemove", std::to_string((from.x() + target.x()) / 2), std::to_string((from.y() + target.y()) / 2),
                         "sleep", "0.3", "mousemove", std::to_string(target.x()), std::to_string(target.y()), "sleep", "0.5",
                         "mousemove", std::to_string(target.x() + 2), std::to_string(target.y()), "sleep", "0.5",
                         "mouseup", "1"});
        pumpFor(300ms);
    };
    drag(plain);
    ASSERT_EQ(plain->text(), QStringLiteral("zz")) << "the drag itself did not work";
    source->setText(QStringLiteral("zz"));
    drag(field);
    EXPECT_EQ(field->text(), QStringLiteral("abc     "));
    EXPECT_FALSE(field->isModified());

    ASSERT_TRUE(formsession::settled(hook));
    formsession::closeForm(hook, client, server);
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar), 0);
}

// The 4GL fields of the typing program: a picture of any characters, one of digits, a name that is
// upper-cased, and one that keeps its case.
constexpr uint16_t kWin = 650, kAny = 651, kDigits = 652, kName = 653, kNote = 654;

ts::Message field4gl(uint16_t id, int line, int width) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(2), f::HandleC(id), f::HandleC(kWin), f::String("campo"), f::Int(width),
             f::String(""), f::String(""), f::String(""), f::Int(1)}};
}
ts::Message attributes4gl(uint16_t id, const std::string& picture, bool upshift) {
    return {id,
            wire::ZR_4GLFORMPERATTR,
            {f::Boolean(false), f::Boolean(upshift), f::Boolean(false), f::String(""), f::String(""),
             f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::String(picture),
             f::Boolean(false), f::Value(ts::Variant{}), f::Boolean(false), f::Boolean(false), f::String(""),
             f::HandleC(id)}};
}

// The program: the window and its form, then one ZR_4GLWAITSUBMIT per field in `order`.
std::vector<std::vector<ts::Message>> typingProgram(const std::vector<uint16_t>& order) {
    std::vector<ts::Message> first{create(kMain),
                                   {1,
                                    wire::ZR_4GLCREATEWINDOW,
                                    {f::Int(2), f::Int(2), f::Int(10), f::Int(50), f::HandleC(kWin),
                                     f::HandleC(kMain), f::Boolean(false), f::Boolean(false)}},
                                   {kWin, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("digita")}},
                                   field4gl(kAny, 1, 5),
                                   field4gl(kDigits, 2, 5),
                                   field4gl(kName, 3, 30),
                                   field4gl(kNote, 4, 20),
                                   attributes4gl(kAny, "XXXXX", false),
                                   attributes4gl(kDigits, "##/##", false),
                                   attributes4gl(kName, "", true),
                                   {kWin, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}},
                                   {order.front(), wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}};
    std::vector<std::vector<ts::Message>> steps{first};
    for (size_t i = 1; i < order.size(); ++i) steps.push_back({{order[i], wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}});
    return steps;
}

t4JSInputText* textField(FourGLClient& client, uint16_t id) {
    auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
    return hook ? dynamic_cast<t4JSInputText*>(hook->field()) : nullptr;
}

// Waits until the program's field has its request open and the focus.
bool fieldWaits(FourGLClient& client, Program& program, size_t answers, uint16_t id) {
    return pumpUntil([&] {
        t4JSMainWindow* w = client.current();
        t4JSInputText* t = textField(client, id);
        return program.answerCount() == answers && w && w->hasPendingRequest() && t && t->hasFocus();
    });
}

TEST(TypingXvfb, FourGLFieldsTakeAccentsAndReturnEndsPictureFields) {
    BrazilianDisplay display;
    NEED_DISPLAY(display);
    Program program(typingProgram({kAny, kDigits, kName, kNote}));
    for (uint16_t id : {kAny, kDigits, kName, kNote}) program.answering.insert(id);
    program.options = slowClient();
    program.start();
    FourGLClient client(program.server->port());
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr; }));
    client.activate();

    struct Step {
        uint16_t id;
        std::vector<std::string> keys;
        const char* value;  // cp1252
    };
    const Step steps[] = {
        {kAny, kAcao, "a\xE7\xE3o "},
        {kDigits, {"1", "2", "3", "4"}, "12/34"},
        {kName, kJoao, "JO\xC3O"},
        {kNote, kJoao, "Jo\xE3o"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        ASSERT_TRUE(fieldWaits(client, program, i, s.id)) << s.id;
        display.keys(s.keys);
        // no visible action holds Return: the field itself ends the input
        display.keys({"Return"});
        ASSERT_TRUE(pumpUntil([&] { return program.answerCount() > i; })) << s.id;
        const Answer a = program.answer(i);
        EXPECT_EQ(a.id, s.id);
        EXPECT_TRUE(a.done);
        EXPECT_EQ(a.value, s.value) << s.id;
        EXPECT_EQ(a.value.find('\r'), std::string::npos) << s.id;
        EXPECT_EQ(a.key, "RETURN") << s.id;
    }
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A line typed while the server is slow to answer (the next field's request held back) arrives
// whole and in order in the field that becomes current; Tab there ends its input.
TEST_P(TypingAtADistance, FourGLTypeAheadGoesWholeIntoTheNextField) {
    BrazilianDisplay display;
    NEED_DISPLAY(display);
    Program program(typingProgram({kDigits, kName, kNote}));
    for (uint16_t id : {kDigits, kName, kNote}) program.answering.insert(id);
    program.gateAt = 1;  // the name's request waits for the test
    program.options = slowClient();
    program.start();
    // the program's server at a distance: everything it sends comes that much late
    DelayRelay relay(program.server->port(), std::chrono::milliseconds(0), answerDelay());
    FourGLClient client(relay.port());
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr; }));
    client.activate();

    ASSERT_TRUE(fieldWaits(client, program, 0, kDigits));
    display.keys({"1", "2", "3", "4", "Return"});
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    EXPECT_EQ(program.answer(0).value, "12/34");
    // the server is slow: the line is typed meanwhile, then the server asks for the name
    display.type("joao da silva");
    display.keys(kAcao);
    program.gateOpen = true;
    ASSERT_TRUE(fieldWaits(client, program, 1, kName));
    t4JSInputText* name = textField(client, kName);
    EXPECT_TRUE(pumpUntil([&] { return name->text() == QString::fromLatin1("JOAO DA SILVAA\xC7\xC3O"); }))
        << name->text().toStdString();
    display.keys({"Tab"});
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2; }));
    EXPECT_EQ(program.answer(1).value, "JOAO DA SILVAA\xC7\xC3O");
    ASSERT_TRUE(fieldWaits(client, program, 2, kNote));
    display.keys({"o", "k", "Return"});
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

INSTANTIATE_TEST_SUITE_P(AnswerDelay, TypingAtADistance, ::testing::Values(0, 150),
                         [](const ::testing::TestParamInfo<int>& p) { return "Answer" + std::to_string(p.param) + "ms"; });

}  // namespace
