// The demonstration's 4GL screen on a real desktop (a private Xvfb with jwm, the client on the xcb
// platform against the test server's demonstration), driven by real X input and checked on the
// screen as the X server holds it. Also the way out of a 4GL program whose server has stopped
// answering: the close of its window and Escape ask whether to end the session. And the program's
// question box answered by a person: the buttons, their letters, the keys and the window's close.
#include "fourgldesktop.h"
#include "fourglsession.h"
#include "robot.h"
#include "silentquestion.h"

#include "remote/4gl/actions4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/serverheard.h"
#include "tests/support/unavailable.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace demo = ts::demo;

std::unique_ptr<ts::Server> demoServer(const demo::Options& options = {}) {
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    auto server = std::make_unique<ts::Server>(std::move(script), ts::Server::Options{.acceptWithin = 60s});
    server->start();
    return server;
}

QWidget* optionButton(t4JSMainWindow* w, const char* caption) {
    t4JSAction* action = w->topManager()->findByCaption(QString::fromLatin1(caption));
    return action ? action->button() : nullptr;
}

// The window's own lines, which are not form text.
bool isLineOf(t4JSWindow* win, const QWidget* w) {
    return w == win->messageLine() || w == win->menuLine() || w == win->commentLine() || w == win->expandedInput();
}

// The pixel columns, inside `r` on the screen, that hold anything darker than the line's white.
std::pair<int, int> inkSpan(const QImage& screen, const QRect& r) {
    int first = -1, last = -1;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(screen.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

}  // namespace

// "Incluir" clicked, then Return in every field, as a person enters a record: the message the server
// sends to the window's message line (it never places that line) shows on a row of the window
// where it covers no form text, the row above the window's last line (the comment line's), as wide
// as its text, which shows whole; the form's texts show as before. "Limpar" empties it and no strip
// stays behind.
TEST(FourGLOnTheDesktop, TheMessageLineShowsWholeWhereItCoversNoFormText) {
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    const std::unique_ptr<ts::Server> server = demoServer();
    {
        FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
        std::string why;
        t4JSMainWindow* w = mainOnTheDesktop(desktop, client, demo::kFourGLMain, *server, why);
        ASSERT_NE(w, nullptr) << why;
        QWidget* top = client.application()->window();
        t4JSWindow* win = w->findWindow(demo::kFourGLWindow);
        ASSERT_NE(win, nullptr);
        QLineEdit* line = win->messageLine();
        EXPECT_FALSE(win->messagePlaced());
        pumpFor(500ms);
        const QImage before = screenNow();
        // The form's texts that lie beside its fields (the title among them), on the screen.
        std::vector<QRect> texts;
        for (const t4JSDisplayItem& shape : win->shapes()) {
            if (shape.kind != 1 || shape.text.trimmed().isEmpty()) continue;
            const QRect r(shape.x, shape.y, std::max(0, shape.width), std::max(0, shape.height));
            bool besideFields = true;
            for (QObject* o : win->children())
                if (auto* c = qobject_cast<QWidget*>(o);
                    c && !c->isHidden() && !isLineOf(win, c) && c->geometry().intersects(r))
                    besideFields = false;
            if (besideFields) texts.emplace_back(win->mapToGlobal(r.topLeft()), r.size());
        }
        ASSERT_FALSE(texts.empty());

        QWidget* include = optionButton(w, "Incluir");
        ASSERT_NE(include, nullptr);
        desktop.click(include);
        for (const demo::Field4GL& field : demo::kFourGLFields) {
            auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(field.id));
            QWidget* widget = hook && hook->field() ? hook->field()->fieldWidget() : nullptr;
            ASSERT_NE(widget, nullptr) << field.name;
            ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && widget->hasFocus(); }, 20s)) << field.name;
            desktop.key("Return");
        }
        const QString message = QString::fromLatin1(demo::fourGLMessageAfterInput({}));
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && w->menuMode() && line->text() == message; }, 20s))
            << line->text().toStdString();
        ASSERT_TRUE(line->isVisible());

        // On the window, on the row above its last line, over no form text or field.
        EXPECT_EQ(line->parentWidget(), win);
        EXPECT_TRUE(win->rect().contains(line->geometry()));
        EXPECT_EQ(line->y(), win->cellToPoint(1, demo::kFourGLWindowLines - 1).y());
        for (const t4JSDisplayItem& shape : win->shapes())
            if (shape.kind == 1)
                EXPECT_FALSE(line->geometry().intersects(QRect(shape.x, shape.y, shape.width, shape.height)))
                    << shape.text.toStdString();
        for (QObject* o : win->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isHidden() && !isLineOf(win, c))
                EXPECT_FALSE(line->geometry().intersects(c->geometry())) << c->metaObject()->className();
        // As wide as the text: it shows whole.
        const int textWidth = line->fontMetrics().horizontalAdvance(message);
        EXPECT_GE(line->width(), textWidth);
        EXPECT_LE(line->width(), textWidth + 20);

        // On the screen: the text from the line's start to where its last letter ends, and the
        // form's texts as they were.
        const QRect shown(line->mapToGlobal(QPoint(0, 0)), line->size());
        const int charWidth = line->fontMetrics().horizontalAdvance(QLatin1Char('m'));
        std::pair<int, int> ink{-1, -1};
        EXPECT_TRUE(pumpUntil(
            [&] {
                ink = inkSpan(screenNow(), shown);
                return ink.first >= shown.left() && ink.first < shown.left() + charWidth &&
                       ink.second > shown.left() + textWidth - 2 * charWidth;
            },
            5s))
            << "ink from " << ink.first - shown.left() << " to " << ink.second - shown.left() << " of a text "
            << textWidth << " pixels wide";
        const QImage after = screenNow();
        for (const QRect& r : texts) EXPECT_GT(alike(before, after, r), 0.99) << r.x() << "," << r.y();

        // "Limpar" (the menu column's option, clicked) empties the line; nothing of it stays.
        QWidget* clean = optionButton(w, "Limpar");
        ASSERT_NE(clean, nullptr);
        desktop.click(clean);
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && line->text().isEmpty(); }, 20s));
        EXPECT_TRUE(line->isHidden());
        double share = 0;
        EXPECT_TRUE(pumpUntil([&] { return (share = alike(before, screenNow(), shown)) > 0.99; }, 5s)) << share;

        QWidget* end = optionButton(w, "Fim");
        ASSERT_NE(end, nullptr);
        desktop.click(end);
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s));
    }
    const ts::Result r = server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

// ---- a server that stops answering: the way out of a 4GL program ----

namespace silent4gl {

enum class Close { AltF4, Escape, TitleBarButton };
using silentquestion::Answer;

// What the application's windows and the session are doing, for a failure's message.
std::string windowsNow(FourGLClient& c) {
    std::string out = ::windowsNow() + "; silent for " +
                      std::to_string(c.ended() ? -1 : silentserver::silentForMs(c.session)) + " ms; asking: " +
                      (!c.ended() && silentserver::asking(c.session) ? "yes" : "no");
    if (t4JSMainWindow* w = c.ended() ? nullptr : c.current())
        out += "; error line: \"" + w->errorText().toStdString() + "\"";
    return out;
}

void close(const Desktop& desktop, QWidget* top, Close how) {
    switch (how) {
    case Close::AltF4: desktop.key("alt+F4"); break;
    case Close::Escape: desktop.key("Escape"); break;
    case Close::TitleBarButton: desktop.clickTitleBarClose(top); break;
    }
}

// Closes the 4GL window as a user does until the question is up, then hands it to `onQuestion`.
// False with the reason when no question came.
bool closeUntilAsked(const Desktop& desktop, FourGLClient& c, QWidget* top, Close how,
                     const std::function<void(TMessageBox*)>& onQuestion, std::string& why) {
    return silentquestion::closeUntilAsked(desktop, c, top, [&] { close(desktop, top, how); }, onQuestion, why,
                                           [&] { return windowsNow(c); });
}

// Answers the question with real input; false with the reason when it stayed up.
bool closeAndAnswer(const Desktop& desktop, FourGLClient& c, QWidget* top, Close how, Answer answer,
                    std::string& why) {
    return silentquestion::closeAndAnswer(desktop, c, top, [&] { close(desktop, top, how); }, answer, why,
                                          [&] { return windowsNow(c); });
}

// The demonstration's 4GL screen, "Incluir" clicked, then the server stops (`options` says how);
// `typed`: the user types on (12345678 into the postal code, Return, Tab), held by the client.
struct Running {
    ServerHeard seen;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<FourGLClient> client;
    t4JSMainWindow* main = nullptr;
    QWidget* top = nullptr;
    size_t seenBeforeClose = 0;

    // `typed`: the postal code typed on meanwhile; `fieldEnded`: Return and Tab after it.
    bool start(const Desktop& desktop, demo::Options options, bool waitForSilence, bool typed, std::string& why,
               bool fieldEnded = true) {
        options.onReceived = [this, then = options.onReceived](const ts::Received& r) {
            seen.add(r);
            if (then) then(r);
        };
        server = demoServer(options);
        client = std::make_unique<FourGLClient>(server->port(), std::function<QWidget*()>{}, QStringLiteral("DEMO.4gl"));
        setBoxShower({});  // the real box, not the tests' recorder
        main = mainOnTheDesktop(desktop, *client, demo::kFourGLMain, *server, why);
        if (!main) return false;
        top = client->application()->window();
        QWidget* include = optionButton(main, "Incluir");
        if (!include) {
            why = "no Incluir";
            return false;
        }
        desktop.click(include);
        if (!pumpUntil([&] { return !main->hasPendingRequest(); }, 10s)) {
            why = "Incluir was not submitted";
            return false;
        }
        if (typed) {
            desktop.type("12345678");
            if (fieldEnded) {
                desktop.key("Return");
                desktop.key("Tab");
            }
        }
        if (waitForSilence &&
            !pumpUntil([&] { return silentserver::silentForMs(client->session) >= silentserver::kSilentServerMs; }, 15s)) {
            why = "the server never kept the session waiting";
            return false;
        }
        seenBeforeClose = seen.size();
        return true;
    }
};

// The menu's answer to "Incluir" (the server stops there).
bool isIncluir(const ts::Message& m) { return m.code == wire::ZR_RETURN && m.objectId == demo::kFourGLMain; }

struct Case {
    const char* name;
    Close close;
    bool typed;
    std::vector<Answer> keepWaiting;  // answers that leave the session waiting, in turn
    Answer last;                      // the answer that ends it
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
void PrintTo(Close how, std::ostream* out) { *out << (how == Close::AltF4 ? "Alt+F4" : how == Close::Escape ? "Escape" : "the title bar's close button"); }

// Each close of the 4GL window under a server that stopped answering after "Incluir" brings the
// question; "Não" and Escape leave the session waiting (the window stays, the server hears nothing),
// "Sim" (Return, the space bar, a click) ends it as the user's end: the program's own exit with
// its failure code.
void endTheSilentSession(const Desktop& desktop, const Case& c) {
    Running run;
    std::string why;
    demo::Options options;
    options.silentAfter = isIncluir;
    ASSERT_TRUE(run.start(desktop, options, true, c.typed, why)) << why;
    FourGLClient& client = *run.client;
    for (Answer keepWaiting : c.keepWaiting) {
        ASSERT_TRUE(closeAndAnswer(desktop, client, run.top, c.close, keepWaiting, why)) << why;
        pumpFor(300ms);
        ASSERT_FALSE(client.ended()) << "the session waits on";
        EXPECT_TRUE(run.top->isVisible());
        EXPECT_NE(run.main->errorText(), QStringLiteral("Cannot be stopped !"));
    }
    ASSERT_TRUE(closeAndAnswer(desktop, client, run.top, c.close, c.last, why)) << why;
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 15s));
    EXPECT_EQ(client.terminal->exitCode(), -1) << "ended by the user";
    // Nothing of the closes, the answers or the keys typed reached the server.
    EXPECT_EQ(run.seen.since(run.seenBeforeClose).size(), 0u);
    const ts::Result r = run.server->wait(10s);
    std::string log;
    for (const std::string& line : r.log) log += line + "\n";
    EXPECT_NE(log.find("demo: silent"), std::string::npos) << log;
}

}  // namespace silent4gl

using Reply = silentquestion::Answer;
using silent4gl::Close;

class SilentServer4GL : public ::testing::TestWithParam<silent4gl::Case> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

TEST_P(SilentServer4GL, ACloseAsksToEndTheSession) { silent4gl::endTheSilentSession(desktop, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    OnTheDesktop, SilentServer4GL,
    ::testing::Values(silent4gl::Case{"AltF4ThenNaoThenReturn", Close::AltF4, true, {Reply::ClickNo}, Reply::Return},
                      silent4gl::Case{"EscapeThenEscapeThenSpace", Close::Escape, true, {Reply::Escape}, Reply::Space},
                      silent4gl::Case{"TitleBarButtonThenClickOnSim", Close::TitleBarButton, false, {}, Reply::ClickYes},
                      silent4gl::Case{"AltF4NothingTypedThenReturn", Close::AltF4, false, {}, Reply::Return}),
    [](const ::testing::TestParamInfo<silent4gl::Case>& info) { return std::string(info.param.name); });

// A server that answers: the window's close is refused with "Cannot be stopped !" as ever, no
// question comes and the server hears nothing of it; the program ends by its "Fim". The server
// answers at once or from a distance (150 ms late).
class LiveServer4GL : public ::testing::TestWithParam<std::tuple<Close, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

TEST_P(LiveServer4GL, TheCloseOfTheWindowIsRefused) {
    const auto [how, answerDelayMs] = GetParam();
    ServerHeard seen;
    demo::Options options;
    options.answerDelayMs = answerDelayMs;
    options.onReceived = [&](const ts::Received& r) { seen.add(r); };
    const std::unique_ptr<ts::Server> server = demoServer(options);
    {
        FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
        setBoxShower({});  // the real box: a question would show
        std::string why;
        t4JSMainWindow* w = mainOnTheDesktop(desktop, client, demo::kFourGLMain, *server, why);
        ASSERT_NE(w, nullptr) << why;
        QWidget* top = client.application()->window();
        const size_t before = seen.size();
        bool refused = false;
        for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
            ASSERT_TRUE(desktop.activate(top));
            silent4gl::close(desktop, top, how);
            refused = pumpUntil([&] { return w->errorText() == QStringLiteral("Cannot be stopped !"); }, 10s);
        }
        ASSERT_TRUE(refused) << w->errorText().toStdString();
        pumpFor(300ms);
        EXPECT_EQ(silentquestion::shown(client.session), nullptr);
        EXPECT_FALSE(silentserver::asking(client.session));
        EXPECT_TRUE(top->isVisible());
        EXPECT_TRUE(w->hasPendingRequest()) << "the program waits for the user";
        EXPECT_EQ(seen.size(), before) << "the close reached the server";
        QWidget* end = optionButton(w, "Fim");
        ASSERT_NE(end, nullptr);
        desktop.click(end);
        ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 20s));
        EXPECT_EQ(client.terminal->exitCode(), 0);
    }
    const ts::Result r = server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, LiveServer4GL,
                         ::testing::Combine(::testing::Values(Close::AltF4, Close::TitleBarButton), ::testing::Values(0, 150)),
                         [](const ::testing::TestParamInfo<std::tuple<Close, int>>& info) {
                             return std::string(std::get<0>(info.param) == Close::AltF4 ? "AltF4" : "TitleBarButton") +
                                    "Answer" + std::to_string(std::get<1>(info.param)) + "ms";
                         });

// The server stops after "Incluir" and comes back while the question is up: the question goes by
// itself and the close is refused as with a server that answers ("Cannot be stopped !"); the
// program goes on, and what the user typed meanwhile reaches it with the Return that follows.
TEST(FourGLOnTheDesktop, TheServerThatAnswersAgainTakesTheQuestionDown) {
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    std::atomic<bool> stopped{false}, resumed{false};
    demo::Options options;
    options.onReceived = [&](const ts::Received& r) {
        if (!silent4gl::isIncluir(r.message) || stopped.exchange(true)) return;
        for (int i = 0; i < 3000 && !resumed.load(); ++i) std::this_thread::sleep_for(10ms);
    };
    silent4gl::Running run;
    std::string why;
    ASSERT_TRUE(run.start(desktop, options, true, true, why, false)) << why;
    FourGLClient& client = *run.client;
    bool takenDown = false;
    ASSERT_TRUE(silent4gl::closeUntilAsked(
        desktop, client, run.top, Close::AltF4,
        [&](TMessageBox* box) {
            resumed = true;
            takenDown = silentquestion::goesByItself(box);
        },
        why))
        << why;
    EXPECT_TRUE(takenDown) << "the question stayed up";
    ASSERT_TRUE(pumpUntil([&] { return !silentserver::asking(client.session); }, 10s));
    EXPECT_FALSE(client.ended());
    EXPECT_TRUE(pumpUntil([&] { return run.main->errorText() == QStringLiteral("Cannot be stopped !"); }, 10s))
        << run.main->errorText().toStdString();
    // The postal code typed while the server was stopped is in its field, and goes with the Return.
    auto* cep = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(demo::kFourGLPostalCode));
    ASSERT_TRUE(cep && cep->field());
    ASSERT_TRUE(pumpUntil([&] { return run.main->hasPendingRequest() && cep->field()->fieldWidget()->hasFocus(); }, 10s));
    EXPECT_EQ(run.seen.since(run.seenBeforeClose).size(), 0u) << "nothing reached the server before the Return";
    desktop.key("Return");
    bool answered = false;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const ts::Received& r : run.seen.since(run.seenBeforeClose))
                if (r.message.code == wire::ZR_RETURN && r.message.objectId == demo::kFourGLPostalCode) {
                    const auto fields = ts::decodeFields(r.body, ts::parseKinds(kAnswerKinds));
                    EXPECT_EQ(fields.at(1).bytes, "12345-678") << "key " << fields.at(2).bytes << " last " << fields.at(3).bytes;
                    answered = true;
                }
            return answered;
        },
        20s));
    EXPECT_FALSE(client.ended());
}

// ---- the program's question box (ZR_4GLWINBUTTON), answered by a person ----

namespace box4gl {

// The question the program asks again after each answer: three buttons, "Não" the default.
const std::vector<std::string> kCaptions = {"Sim", "N\xe3o", "Cancelar"};
ts::Message ask(const std::vector<std::string>& captions) {
    return {kMain,
            wire::ZR_4GLWINBUTTON,
            {f::String("Pergunta"), f::String("Confirma a exclus\xe3o do pedido?"), f::String("N\xe3o"),
             f::StringList(captions), f::String("QUESTION"), f::Int(0)}};
}

enum class WmClose { None, AltF4, TitleBarButton };

struct Row {
    const char* name;
    WmClose close;                  // first the window manager's close of the box,
    std::vector<std::string> keys;  // then these keys, one by one,
    std::string click;              // then a click on the button of this caption ("": none)
    bool staysUp;                   // the close or the keys leave the box up and send nothing
    std::string answer;             // the bytes the server reads (8-bit, as it sent the captions)
    std::vector<std::string> captions = kCaptions;  // the box's buttons
};

// The close events the box receives and the Escape presses that reach it or one of its buttons.
class Watch : public QObject {
public:
    explicit Watch(QWidget* box) : m_box(box) { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }
    int closes = 0, escapes = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (!m_box || !w || (w != m_box && !m_box->isAncestorOf(w))) return false;
        if (e->type() == QEvent::Close) ++closes;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++escapes;
        return false;
    }

private:
    QPointer<QWidget> m_box;
};

struct Outcome {
    std::string why;           // a step that could not be done
    bool stayedUp = false;     // after the close or the keys of a row whose box stays up
    bool heardMeanwhile = false;  // something reached the server meanwhile
    bool gone = false;         // the box was deleted once answered
    std::string body;          // the answer's bytes as the server received them
};

// The row's input on the box, from a robot step (the box runs its own loop).
void act(const Desktop& desktop, Program& program, t4JSMessageBox* box, const Row& row, Outcome& out) {
    QPointer<t4JSMessageBox> shown(box);
    const size_t heard = program.responder.transcript.messages().size();
    if (!desktop.activate(box)) {
        out.why = "the box could not be activated";
        return;
    }
    Watch watch(box);
    // Again should the window manager have let the close or the key go by.
    for (int attempt = 0; attempt < 3 && shown && row.close != WmClose::None && watch.closes == 0; ++attempt) {
        if (!desktop.activate(box)) continue;
        if (row.close == WmClose::AltF4) desktop.key("alt+F4");
        else desktop.clickTitleBarClose(box);
        pumpUntil([&] { return watch.closes > 0; }, 20s);
    }
    if (row.close != WmClose::None && watch.closes == 0) out.why = "the close never reached the box";
    for (const std::string& key : row.keys) {
        if (!shown || !shown->isVisible()) break;
        desktop.key(key);
    }
    if (row.staysUp) {
        if (std::find(row.keys.begin(), row.keys.end(), "Escape") != row.keys.end() &&
            !pumpUntil([&] { return watch.escapes > 0; }, kClientLimit))
            out.why = "Escape never reached the box";
        pumpFor(500ms);
        out.stayedUp = shown && shown->isVisible();
        out.heardMeanwhile = program.responder.transcript.messages().size() != heard;
    }
    if (row.click.empty() || !shown || !shown->isVisible()) return;
    for (QPushButton* b : shown->findChildren<QPushButton*>())
        if (b->text() == QString::fromLatin1(row.click.c_str())) {
            desktop.click(b);
            return;
        }
    out.why = "no button " + row.click;
}

}  // namespace box4gl

// The program asks the same question again after each answer, and a person answers each box on
// the desktop. What the box does with each input:
// - a click presses that button, the default or not (the box's buttons answer their caption);
// - the first letter of a caption presses its button ("the button's shortcut is the first
//   character of its caption"; the example "pressing S answers Sim");
// - Return presses the button with the focus, the default one first ("the button with the default
//   caption takes the focus", the example "Nao has the focus");
// - Tab and Shift+Tab move the focus between the buttons, in their order, and Return or the space
//   bar press the one focused, as in any dialog of the desktop;
// - Escape leaves the box up ("the Escape key does not close the box"): nothing reaches the server
//   and a click answers after it;
// - the window manager's close (Alt+F4, the title bar's button) is not a caption the program
//   offered: nothing says it answers, so like Escape it leaves the box up and sends nothing, and
//   a click answers after it (the user is not trapped: every button still answers).
// The answer the server reads is the pressed caption in the server's own 8-bit text, and the box
// is gone once it has answered.
// Against a server that answers at once and one at a distance (150 ms late).
class QuestionBox4GL : public ::testing::TestWithParam<int> {};

TEST_P(QuestionBox4GL, AQuestionBoxAnswersWhatThePersonPressed) {
    using box4gl::Row;
    using box4gl::WmClose;
    const std::string kNao = "N\xe3o";
    const std::vector<Row> rows = {
        {"a click on Sim", WmClose::None, {}, "Sim", false, "Sim"},
        {"the first letter of Cancelar", WmClose::None, {"c"}, "", false, "Cancelar"},
        {"Return on the default button", WmClose::None, {"Return"}, "", false, kNao},
        {"Tab to Cancelar, then Return", WmClose::None, {"Tab", "Return"}, "", false, "Cancelar"},
        {"Shift+Tab to Sim, then the space bar", WmClose::None, {"shift+Tab", "space"}, "", false, "Sim"},
        {"Escape, then a click on Cancelar", WmClose::None, {"Escape"}, "Cancelar", true, "Cancelar"},
        {"Alt+F4, then a click on Sim", WmClose::AltF4, {}, "Sim", true, "Sim"},
        {"the title bar's close, then a click on N\xc3\xa3o", WmClose::TitleBarButton, {}, kNao, true, kNao},
        // A box the server gave no button: the window manager's close ends it (the only way out),
        // with the empty answer, the only one it has.
        {"no button: Alt+F4", WmClose::AltF4, {}, "", false, "", {}},
    };
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    std::vector<std::vector<ts::Message>> steps{{create(kMain), box4gl::ask(rows[0].captions)}};
    for (size_t i = 1; i < rows.size(); ++i) steps.push_back({box4gl::ask(rows[i].captions)});
    steps.push_back({wait(kMain)});
    Program program(std::move(steps));
    // The server waits while a person answers a box on a desktop that may be slow to activate it
    // and to pass the keys on (a loaded machine): it must not end the session meanwhile.
    program.responder.quiet = std::chrono::seconds(60);
    program.responder.answerDelay = std::chrono::milliseconds(GetParam());
    program.start();
    std::vector<box4gl::Outcome> outcomes(rows.size());
    {
        FourGLClient client(program.server->port());
        Robot robot;
        QPointer<t4JSMessageBox> box;
        std::chrono::steady_clock::time_point deadline;
        for (size_t i = 0; i < rows.size(); ++i) {
            box4gl::Outcome& out = outcomes[i];
            // The row's box, once the rows before it are answered.
            robot.then([&, i] {
                const auto shown = Robot::shown<t4JSMessageBox>();
                if (program.answerCount() != i || shown.empty()) return false;
                box = shown.front();
                box4gl::act(desktop, program, box, rows[i], out);
                deadline = std::chrono::steady_clock::now() + kClientLimit;
                return true;
            });
            // Its answer at the server, the box gone; a box that stays is taken down from code so
            // that the test ends.
            robot.then([&, i] {
                if (program.answerCount() > i && !box) {
                    out.gone = true;
                    out.body = program.body(i);
                    return true;
                }
                if (std::chrono::steady_clock::now() < deadline) return false;
                if (out.why.empty()) out.why = "no answer came";
                if (box) box->done(0);
                return true;
            });
        }
        const bool finished = pumpUntil([&] { return robot.finished(); }, 200s);
        EXPECT_TRUE(finished) << "the rows did not all come";
        t4JSMainWindow* w = finished ? client.waiting(kMain) : nullptr;
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(Robot::shown<t4JSMessageBox>().empty());
        w->submit();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const box4gl::Outcome& out = outcomes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(out.why, "");
        if (row.staysUp) {
            EXPECT_TRUE(out.stayedUp) << "the box went down";
            EXPECT_FALSE(out.heardMeanwhile) << "something reached the server before the click";
        }
        EXPECT_TRUE(out.gone) << "the box stayed after its answer";
        if (!out.gone) continue;
        const auto fields = ts::decodeFields(out.body, ts::parseKinds("String"));
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].bytes, row.answer);
        EXPECT_EQ(ts::encodeMessage({kMain, wire::ZR_RETURN, fields}).substr(4), out.body) << "not the server's encoding";
    }
    const ts::Result r = program.server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(FourGLOnTheDesktop, QuestionBox4GL, ::testing::Values(0, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return "Answer" + std::to_string(info.param) + "ms"; });

// A fast typist fills the demonstration's form against a server 150 ms away: "Incluir" clicked and
// the four fields typed straight on at 14 keys/s (each ended with Tab), while the client takes in
// each next field's request. Every value the server receives is the one typed, in its field ("MARIA
// JOSE", not "JMARIA OSE"), round after round.
TEST(FourGLOnTheDesktop, AFastTypistsValuesReachTheServerAsTyped) {
    Desktop desktop({.pumped = true, .clicksApart = true});
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    struct Round {
        std::string keys;  // the four fields, in order
        std::vector<std::string> values;
    };
    const Round rounds[] = {
        {"01310100\tmaria jose\tobs curta\t124,5\t", {"01310-100", "MARIA JOSE", "obs curta", "124,5"}},
        {"26031996\tjose da silva\tpaga em dia\t1425875.7\t", {"26031-996", "JOSE DA SILVA", "paga em dia", "1425875.7"}},
        {"04567000\tana\tx\t7\t", {"04567-000", "ANA", "x", "7"}},
        {"98765432\tmaria aparecida\tcliente antigo\t3,25\t", {"98765-432", "MARIA APARECIDA", "cliente antigo", "3,25"}},
    };
    std::vector<uint16_t> fields;
    for (const demo::Field4GL& f : demo::kFourGLFields)
        if (f.input) fields.push_back(f.id);
    ASSERT_EQ(fields.size(), 4u);
    std::mutex lock;
    std::vector<std::string> received;  // "field value", as the server took them in
    demo::Options options;
    options.answerDelayMs = 150;
    options.onReceived = [&](const ts::Received& r) {
        if (r.message.code != wire::ZR_RETURN ||
            std::find(fields.begin(), fields.end(), r.message.objectId) == fields.end())
            return;
        const auto answer = ts::decodeFields(r.body, ts::parseKinds(kAnswerKinds));
        std::string value = answer.at(1).bytes;
        while (!value.empty() && value.back() == ' ') value.pop_back();
        std::lock_guard<std::mutex> g(lock);
        received.push_back(std::to_string(r.message.objectId) + " " + value);
    };
    auto receivedNow = [&] {
        std::lock_guard<std::mutex> g(lock);
        return received;
    };
    const std::unique_ptr<ts::Server> server = demoServer(options);
    std::vector<std::string> expected;
    {
        FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
        // A client on a busy machine: it takes a while before it gets round to replaying the keys
        // held for the next field, and the typist's next keys are already there by then.
        SlowReplay slow;
        qApp->installEventFilter(&slow);
        std::string why;
        t4JSMainWindow* w = mainOnTheDesktop(desktop, client, demo::kFourGLMain, *server, why);
        ASSERT_NE(w, nullptr) << why;
        QWidget* top = client.application()->window();
        for (const Round& round : rounds) {
            for (size_t i = 0; i < fields.size(); ++i)
                expected.push_back(std::to_string(fields[i]) + " " + round.values[i]);
            ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && w->menuMode(); })) << "no menu";
            QWidget* include = optionButton(w, "Incluir");
            ASSERT_NE(include, nullptr);
            desktop.click(include);
            desktop.typeAt(round.keys, 1000ms / 14);
            ASSERT_TRUE(pumpUntil([&] { return receivedNow().size() >= expected.size(); }))
                << receivedNow().size() << " values received";
        }
        EXPECT_EQ(receivedNow(), expected);
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && w->menuMode(); }));
        desktop.click(optionButton(w, "Fim"));
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    }
    const ts::Result r = server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}
