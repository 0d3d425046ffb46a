// Where the keyboard of a 4GL program goes on a real desktop (a private Xvfb with jwm, the client on
// the xcb platform, xdotool typing at a person's pace): what the program asks for now has it,
// whatever activated the program's window - the window manager after a question box went, or after
// the person was in another window: the ring menu in menu mode, never the field of an INPUT already
// answered. And a PROMPT answers the text its field shows, whatever key changed it last.
#include "fourgldesktop.h"
#include "fourglsession.h"
#include "robot.h"

#include "remote/4gl/actions4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/prompt4gl.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_event.h"
#include "tests/support/childproc.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr uint16_t kWin = 680, kName = 681, kFirstPrompt = 700;
constexpr int kNameWidth = 16, kPromptLength = 20;

ts::Message window4gl() {
    return {1,
            wire::ZR_4GLCREATEWINDOW,
            {f::Int(2), f::Int(2), f::Int(12), f::Int(60), f::HandleC(kWin), f::HandleC(kMain),
             f::Boolean(false), f::Boolean(false)}};
}
std::vector<ts::Message> form4gl() {
    return {{kWin, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("cadastro")}},
            {1,
             wire::ZR_4GLCREATEEDITALIAS,
             {f::Int(1), f::Int(2), f::HandleC(kName), f::HandleC(kWin), f::String("nome"), f::Int(kNameWidth),
              f::String(""), f::String(""), f::String(""), f::Int(1)}},
            {kWin, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}}};
}

// ---- the ring menu and the prompt after an INPUT ----
//
// A ring menu Novo / Ver / Apagar / Saldo; Novo runs an INPUT of a name in a key context of its
// own, and then the program asks "Gravar o registro?" (Sim / Não / Cancelar), or asks a PROMPT, or
// nothing, before it comes back to the menu at Novo. Every other option comes back to the menu at
// Novo at once.

struct Option4GL {
    const char* caption;
    const char* letter;
};
constexpr Option4GL kOptions[] = {{"Novo", "N"}, {"Ver", "V"}, {"Apagar", "A"}, {"Saldo", "S"}};

ts::Message question() {
    return {kMain,
            wire::ZR_4GLWINBUTTON,
            {f::String("Cadastro"), f::String("Gravar o registro?"), f::String("Sim"),
             f::StringList({"Sim", "N\xe3o", "Cancelar"}), f::String("QUESTION"), f::Int(0)}};
}
ts::Message createPrompt(uint16_t id, int line) {
    return {1,
            wire::ZR_4GLCREATEPROMPT,
            {f::StringList({"Valor: "}), f::Int(kPromptLength), f::Boolean(false), f::HandleC(id), f::HandleC(kWin),
             f::Int(line)}};
}

// What the program heard, in order: "menu <value>/<key>/<last key>", "name <value>", "question
// <caption>", "prompt <value>/<key>" (the server's thread writes, the test reads).
struct Heard {
    std::mutex lock;
    std::vector<std::string> lines;
    void add(std::string line) {
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
};

// What the program asks after the INPUT of Novo.
enum class Then { Menu, Question, Prompt };

struct RingProgram {
    enum class At { Menu, Name, Question, PromptMade, PromptShown, Prompt };
    Then then;
    At at = At::Menu;
    int prompts = 0;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();

    explicit RingProgram(Then t) : then(t) {}
    static std::vector<ts::Message> menu(bool pop) {
        std::vector<ts::Message> m;
        if (pop) m.push_back({kMain, wire::ZR_4GLKEYSTACKPOP, {}});
        m.push_back({kMain, wire::ZR_4GLENTERMENU, {f::String("Novo")}});
        m.push_back(wait(kMain));
        return m;
    }
    static std::vector<ts::Message> screen() {
        std::vector<ts::Message> m{create(kMain), window4gl()};
        for (const ts::Message& f : form4gl()) m.push_back(f);
        m.push_back({kMain, wire::ZR_4GLCREATEMENU, {f::String("Cadastro"), f::HandleC(0), f::HandleC(0)}});
        for (const Option4GL& o : kOptions)
            m.push_back({kMain,
                         wire::ZR_4GLMENUCOMMAND,
                         {f::String(o.caption), f::String(std::string("Faz ") + o.caption), f::Boolean(true),
                          f::StringList({o.letter}), f::Int(0)}});
        for (const ts::Message& w : menu(false)) m.push_back(w);
        return m;
    }
    uint16_t prompt() const { return uint16_t(kFirstPrompt + prompts); }

    std::optional<std::vector<ts::Message>> operator()(const Answer& raw) {
        if (raw.ack) return std::vector<ts::Message>{};
        switch (at) {
        case At::Question: {
            const auto fields = ts::decodeFields(raw.body, ts::parseKinds("String"));
            heard->add("question " + (fields.empty() ? std::string("?") : fields[0].bytes));
            at = At::Menu;
            return menu(true);
        }
        case At::PromptMade:  // the prompt's creation answered: it shows
            at = At::PromptShown;
            return std::vector<ts::Message>{{prompt(), wire::ZR_4GLENDPROMPT, {f::HandleC(0)}}};
        case At::PromptShown:  // shown: it waits
            at = At::Prompt;
            return std::vector<ts::Message>{wait(prompt())};
        default: break;
        }
        const Answer a = Program::decoded(raw);
        switch (at) {
        case At::Prompt:
            heard->add("prompt " + a.value + "/" + a.key);
            ++prompts;
            at = At::Menu;
            return menu(true);
        case At::Name:
            heard->add("name " + a.value);
            switch (then) {
            case Then::Question: at = At::Question; return std::vector<ts::Message>{question()};
            case Then::Prompt: at = At::PromptMade; return std::vector<ts::Message>{createPrompt(prompt(), 8)};
            case Then::Menu: at = At::Menu; return menu(true);
            }
            break;
        default: break;
        }
        heard->add("menu " + a.value + "/" + a.key + "/" + a.lastKey);
        if (a.key != "N") return menu(false);
        at = At::Name;
        return std::vector<ts::Message>{{kMain, wire::ZR_4GLKEYSTACKPUSH, {}},
                                        {kName, wire::ZR_4GLINPUT, {f::String(""), f::Char('C'), f::HandleC(kName)}},
                                        wait(kName)};
    }
};

// The ring program against its client on the shared desktop, its window active.
struct RingRun {
    Program server{{RingProgram::screen()}};
    std::shared_ptr<RingProgram> program;
    std::unique_ptr<FourGLClient> client;
    t4JSMainWindow* main = nullptr;
    QWidget* top = nullptr;
    QWidget* name = nullptr;

    explicit RingRun(Then then) : program(std::make_shared<RingProgram>(then)) {
        server.follow = [p = program](const Answer& a) { return (*p)(a); };
        server.answering = {1, kMain, kName};
        for (int i = 0; i < 64; ++i) server.answering.insert(uint16_t(kFirstPrompt + i));
        server.options.acceptWithin = 60s;
        server.responder.quiet = std::chrono::seconds(120);
        server.start();
        client = std::make_unique<FourGLClient>(server.server->port());
    }
    // False with the reason when the program's screen did not come up.
    bool start(const Desktop& desktop, std::string& why) {
        main = mainOnTheDesktop(desktop, *client, kMain, *server.server, why);
        if (!main) return false;
        top = client->application()->window();
        auto* hook = qobject_cast<t4JSInputHook*>(client->session->findObjectHook(kName));
        name = hook && hook->field() ? hook->field()->fieldWidget() : nullptr;
        if (!name) why = "no name field";
        return name != nullptr;
    }
    // The menu waits for the person with nothing held.
    bool menuIdle() {
        t4JSApplication* app = client->application();
        return app && main->hasPendingRequest() && main->menuMode() && app->holdCount() == 0 &&
               app->inputBuffer()->isEmpty();
    }
    std::vector<std::string> heard() { return program->heard->all(); }
    // Novo by its letter, and the name typed at a person's pace once its INPUT has the keyboard.
    bool novo(const Desktop& desktop, std::string& why) {
        if (!pumpUntil([&] { return menuIdle(); })) {
            why = "no menu";
            return false;
        }
        desktop.keysAt({"n"}, 0ms);
        if (!pumpUntil([&] { return main->hasPendingRequest() && !main->menuMode() && name->hasFocus(); })) {
            why = "no INPUT of the name";
            return false;
        }
        desktop.typeAt("ana\r", 100ms);
        return true;
    }
};

class FourGLKeyboard : public OnASharedDesktop<FourGLKeyboard, int> {};

// Adds to the robot the person answering the question box with "s" once the box has the keyboard
// (made active should the window manager not have done it within five seconds); `beforeTheLetter`
// runs just before the letter is typed.
void answerTheBoxOnceItHasTheKeyboard(Robot& robot, QPointer<t4JSMessageBox>& box, const Desktop& desktop,
                                      std::function<void()> beforeTheLetter = {},
                                      std::vector<std::string> keys = {"s"}) {
    auto shownAt = std::make_shared<std::chrono::steady_clock::time_point>();
    robot
        .then([&box, shownAt] {
            const auto shown = Robot::shown<t4JSMessageBox>();
            if (shown.empty()) return false;
            box = shown.front();
            *shownAt = std::chrono::steady_clock::now();
            return true;
        })
        .then([&box, &desktop, shownAt, beforeTheLetter, keys] {
            if (!box) return true;
            if (!box->isActiveWindow() && std::chrono::steady_clock::now() - *shownAt < 5s) return false;
            if (!box->isActiveWindow()) desktop.activate(box);
            if (beforeTheLetter) beforeTheLetter();
            desktop.keysAt(keys, 0ms);
            return true;
        });
}

// Rounds of a person at the menu: Novo by its letter, a name and Return, "s" in the question box
// once it has the keyboard; a second and a half later, as a person looks at the menu again, Right
// (to Ver) and Return. Each round the program hears Ver chosen from the menu (with the value and
// the last key of the option left, Novo), as it does without the box in between. (The window
// manager's activation of the program's window after the box raced with the menu's: whenever it
// came later, the name's field took the keyboard back, and Right went to it: in about one round of
// four on a busy desktop, so twenty rounds.) Another number of rounds: LF_4GLBOXROUNDS=n.
TEST_F(FourGLKeyboard, TheMenuAfterAQuestionBoxHasTheKeyboard) {
    const char* given = std::getenv("LF_4GLBOXROUNDS");
    const int rounds = given && std::atoi(given) > 0 ? std::atoi(given) : 20;
    RingRun run(Then::Question);
    std::string why;
    ASSERT_TRUE(run.start(*desktop, why)) << why;
    std::vector<std::string> expected;
    int round = 0;
    for (; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // The box runs its own loop under the pump: a robot answers it.
        Robot robot;
        QPointer<t4JSMessageBox> box;
        answerTheBoxOnceItHasTheKeyboard(robot, box, *desktop);
        ASSERT_TRUE(run.novo(*desktop, why)) << why;
        ASSERT_TRUE(pumpUntil([&] { return robot.finished() && !box; })) << "the box was not answered";
        ASSERT_TRUE(pumpUntil([&] { return run.menuIdle(); })) << "no menu after the box";
        pumpFor(1500ms);
        desktop->keysAt({"Right"}, 0ms);
        pumpFor(300ms);
        desktop->keysAt({"Return"}, 0ms);
        expected.insert(expected.end(), {"menu /N/N", "name ana", "question Sim", "menu Novo/V/N"});
        ASSERT_TRUE(pumpUntil([&] { return run.heard().size() >= expected.size(); }));
        if (run.heard() != expected) break;  // the program is lost from here on
    }
    EXPECT_EQ(run.heard(), expected) << "in round " << round + 1 << " of " << rounds;
}

// The person answers the question box by its letter and types the menu's letter of Ver at once:
// both reach the X server while the box has the keyboard there, and the client reads them together.
// The box is answered by the first, and the second chooses Ver in the menu, as typed slowly. (The
// second went to the box, gone or hidden by then, and was lost: the toolkit gives a key to the
// window the X server gave it to, and the box stands over no window of the toolkit's own: in about
// one round of three, so six.)
TEST_F(FourGLKeyboard, TheMenusLetterTypedWithTheBoxsLetterChoosesInTheMenu) {
    RingRun run(Then::Question);
    std::string why;
    ASSERT_TRUE(run.start(*desktop, why)) << why;
    std::vector<std::string> expected;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Robot robot;
        QPointer<t4JSMessageBox> box;
        answerTheBoxOnceItHasTheKeyboard(robot, box, *desktop, {}, {"s", "v"});
        ASSERT_TRUE(run.novo(*desktop, why)) << why;
        ASSERT_TRUE(pumpUntil([&] { return robot.finished() && !box; })) << "the box was not answered";
        expected.insert(expected.end(), {"menu /N/N", "name ana", "question Sim", "menu Novo/V/N"});
        ASSERT_TRUE(pumpUntil([&] { return run.heard().size() >= expected.size() && run.menuIdle(); }, 10s))
            << "heard " << run.heard().size() << " of " << expected.size();
        if (run.heard() != expected) break;
    }
    EXPECT_EQ(run.heard(), expected);
}

// Whether the question box was still up and unanswered when the release of its letter "s" came
// (to whatever window the X server sent it). Only the letter's own release counts: the release of
// the Return that ended the name can come after the box has the keyboard, ahead of the letter, on
// a busy machine (the box is up, unanswered, then, rightly).
class AtTheLettersRelease : public QObject {
public:
    explicit AtTheLettersRelease(const QPointer<t4JSMessageBox>& box) : m_box(box) {}
    bool seen = false, late = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (!seen && e->type() == QEvent::KeyRelease && e->spontaneous() &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_S && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            seen = true;
            late = m_box && !m_box->answered();
        }
        return false;
    }

private:
    const QPointer<t4JSMessageBox>& m_box;
};

// The person answers the question box by its button's letter: the box is answered as the letter
// is pressed, before anything typed after it (here the letter's own release) is handled. (The
// letter clicked its button when the toolkit's animation of the press ended, 100 ms on: the box
// stayed up that long, and a menu's letter typed on meanwhile went to it and was lost.)
TEST_F(FourGLKeyboard, TheBoxsLetterAnswersItAsItIsPressed) {
    RingRun run(Then::Question);
    std::string why;
    ASSERT_TRUE(run.start(*desktop, why)) << why;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Robot robot;
        QPointer<t4JSMessageBox> box;
        AtTheLettersRelease release(box);
        answerTheBoxOnceItHasTheKeyboard(robot, box, *desktop, [&release] { qApp->installEventFilter(&release); });
        ASSERT_TRUE(run.novo(*desktop, why)) << why;
        const bool gone = pumpUntil([&] { return robot.finished() && !box; });
        qApp->removeEventFilter(&release);
        ASSERT_TRUE(gone) << "the box was not answered";
        EXPECT_FALSE(release.late) << "the box was still up, unanswered, at its letter's release";
        ASSERT_TRUE(pumpUntil([&] { return run.menuIdle(); })) << "no menu after the box";
    }
    const std::vector<std::string> heard = run.heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string("question Sim")), 3);
}

// Types a key at the moment the client takes up the program's question box, before the box shows:
// the person typed it while the client was busy (a loaded machine), so the X server gives it to the
// program's window, which has the keyboard, and the client reads it with the box already up and
// the window manager yet to give the box the keyboard.
class TypedAsTheBoxComes : public QObject {
public:
    explicit TypedAsTheBoxComes(std::string key) : m_key(std::move(key)) {}
    bool typed = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (typed || e->type() != TReceiveMessageEvent::kType) return false;
        for (TReceiveMessage* m = static_cast<TReceiveMessageEvent*>(e)->first(); m; m = m->next)
            if ((m->code & 0x3FFF) == wire::ZR_4GLWINBUTTON) {
                typed = true;
                // (the desktop's own typing pumps the client meanwhile: not here, the client is busy)
                childproc::run({"xdotool", "key", "--delay", "0", m_key}, "", "", 10000);
                break;
            }
        return false;
    }

private:
    std::string m_key;
};

// The person answers the question box by its letter typed ahead, as the box comes: the letter
// answers it as if typed once it showed. (The toolkit drops a key given to a window under a modal
// box: the letter was lost and the box stayed up.)
TEST_F(FourGLKeyboard, TheBoxsLetterTypedAsItComesAnswersIt) {
    RingRun run(Then::Question);
    std::string why;
    ASSERT_TRUE(run.start(*desktop, why)) << why;
    const auto answers = [&run] {
        const std::vector<std::string> heard = run.heard();
        return int(std::count(heard.begin(), heard.end(), std::string("question Sim")));
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        TypedAsTheBoxComes letter("s");
        qApp->installEventFilter(&letter);
        // The box runs its own loop under the pump: the robot waits for it to go, and answers it
        // itself (as the person would, seeing it still up) should the letter not have.
        Robot robot;
        QPointer<t4JSMessageBox> box;
        auto shownAt = std::make_shared<std::chrono::steady_clock::time_point>();
        bool stayedUp = false;
        robot
            .then([&] {
                const auto shown = Robot::shown<t4JSMessageBox>();
                if (shown.empty()) return answers() > round;  // (answered before the robot looked)
                box = shown.front();
                *shownAt = std::chrono::steady_clock::now();
                return true;
            })
            .then([&] {
                if (!box) return true;
                if (std::chrono::steady_clock::now() - *shownAt < 10s) return false;
                stayedUp = true;
                desktop->activate(box);
                desktop->keysAt({"s"}, 0ms);
                return true;
            });
        ASSERT_TRUE(run.novo(*desktop, why)) << why;
        const bool gone = pumpUntil([&] { return robot.finished() && !box && answers() > round; });
        qApp->removeEventFilter(&letter);
        ASSERT_TRUE(letter.typed) << "the question box never came";
        ASSERT_TRUE(gone) << "the box was not answered";
        EXPECT_FALSE(stayedUp) << "the letter typed as the box came did not answer it";
        ASSERT_TRUE(pumpUntil([&] { return run.menuIdle(); })) << "no menu after the box";
    }
    EXPECT_EQ(answers(), 3);
}

// The person leaves the program's window for another and comes back to it - through the window
// manager (as a task bar does) or with a click on the window - while the program asks for
// something after an INPUT: the ring menu, or a PROMPT. What the program asks for has the
// keyboard: Right and Return pick Ver; the text typed is the prompt's answer. (The answered name
// took it instead.)
enum class Back { Manager, Click };
struct Return4GL {
    const char* name;
    Then asked;
    Back back;
};
void PrintTo(const Return4GL& r, std::ostream* out) { *out << r.name; }

class FourGLKeyboardBack : public OnASharedDesktop<FourGLKeyboardBack, Return4GL> {};

TEST_P(FourGLKeyboardBack, WhatTheProgramAsksForHasTheKeyboard) {
    const Return4GL c = GetParam();
    RingRun run(c.asked);
    // Another window of the desktop, shown first (the window manager gives a new window the
    // keyboard).
    QWidget other;
    other.setWindowTitle(QStringLiteral("Outra janela"));
    other.setGeometry(900, 700, 240, 120);
    other.show();
    ASSERT_TRUE(desktop->activate(&other));
    std::string why;
    ASSERT_TRUE(run.start(*desktop, why)) << why;
    ASSERT_TRUE(run.novo(*desktop, why)) << why;
    QPointer<t4JSPromptInput> prompt;
    if (c.asked == Then::Prompt) {
        ASSERT_TRUE(pumpUntil([&] {
            auto* hook = qobject_cast<t4JSPromptHook*>(run.client->session->findObjectHook(kFirstPrompt));
            prompt = hook ? hook->input() : nullptr;
            return prompt && run.main->hasPendingRequest() && run.main->promptMode() && prompt->hasFocus();
        })) << "the prompt did not get the keyboard";
    } else {
        ASSERT_TRUE(pumpUntil([&] { return run.menuIdle(); })) << "no menu after the INPUT";
    }
    // Away and back.
    ASSERT_TRUE(desktop->activate(&other));
    if (c.back == Back::Manager) {
        ASSERT_TRUE(desktop->activate(run.top));
    } else {
        // A click where the content frame shows nothing (no field, no window of the program).
        QWidget* content = run.main->contentFrame();
        bool active = false;
        for (int attempt = 0; attempt < 3 && !active; ++attempt) {
            desktop->click(content, QPoint(content->width() - 12, content->height() - 12));
            active = pumpUntil([&] { return run.top->isActiveWindow(); }, 5s);
        }
        ASSERT_TRUE(active) << "the click did not activate the window";
    }
    pumpFor(500ms);
    // (Novo's value is the caption of the option that lost the keyboard last: none, or Novo itself
    // when the other window took it from the menu; that is not this test's.)
    std::vector<std::string> expected{run.heard().empty() ? "no pick" : run.heard().front(), "name ana"};
    EXPECT_TRUE(expected.front().ends_with("/N/N")) << expected.front();
    if (c.asked == Then::Prompt) {
        desktop->typeAt("xyz\r", 100ms);
        expected.push_back("prompt xyz/RETURN");
    } else {
        desktop->keysAt({"Right", "Return"}, 300ms);
        expected.push_back("menu Novo/V/N");
    }
    pumpUntil([&] { return run.heard().size() >= expected.size(); });
    EXPECT_EQ(run.heard(), expected);
    auto* name = qobject_cast<QLineEdit*>(run.name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ana")) << "the answered name took keys";
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, FourGLKeyboardBack,
                         ::testing::Values(Return4GL{"MenuThroughTheWindowManager", Then::Menu, Back::Manager},
                                           Return4GL{"MenuByAClick", Then::Menu, Back::Click},
                                           Return4GL{"PromptThroughTheWindowManager", Then::Prompt, Back::Manager},
                                           Return4GL{"PromptByAClick", Then::Prompt, Back::Click}),
                         [](const ::testing::TestParamInfo<Return4GL>& info) { return std::string(info.param.name); });

// ---- an option's letter once the window is given back ----
//
// A menu whose first option is the standard "Incluir" (its button is on the toolbar, and reports its
// focus-in as the last key) and "Anotar" by its letter. The menu's request comes while another
// window has the keyboard: after the first pick, while the person has gone to another window (and
// at the start, should the window manager give the new window the keyboard only after it). The window manager gives the program's window back, and "a" is typed: the
// program hears "A" as the key and as the last key, both times - nobody moved over the options.
// (The option the menu started on took the keyboard only then, after the request had cleared the
// answer, and its focus-in was answered as the last key: "INCLUIR". Typed with the window active
// as the request came, the same letter answered "A".)
TEST_F(FourGLKeyboard, AnOptionsLetterAnswersItsOwnKeyOnceTheWindowIsBack) {
    std::vector<ts::Message> screen{create(kMain), window4gl()};
    for (const ts::Message& f : form4gl()) screen.push_back(f);
    screen.push_back({kMain, wire::ZR_4GLCREATEMENU, {f::String("Clientes"), f::HandleC(0), f::HandleC(0)}});
    for (const Option4GL& o : {Option4GL{"Incluir", "incluir"}, Option4GL{"Anotar", "a"}})
        screen.push_back({kMain,
                          wire::ZR_4GLMENUCOMMAND,
                          {f::String(o.caption), f::String(std::string("Faz ") + o.caption), f::Boolean(true),
                           f::StringList({o.letter}), f::Int(0)}});
    const std::vector<ts::Message> menu{{kMain, wire::ZR_4GLENTERMENU, {f::String("Incluir")}}, wait(kMain)};
    for (const ts::Message& m : menu) screen.push_back(m);
    Program server({screen});
    auto heard = std::make_shared<Heard>();
    server.follow = [heard, menu](const Answer& raw) -> std::optional<std::vector<ts::Message>> {
        if (raw.ack) return std::vector<ts::Message>{};
        const Answer a = Program::decoded(raw);
        heard->add("menu " + a.value + "/" + a.key + "/" + a.lastKey);
        if (heard->all().size() >= 2) return std::nullopt;
        return menu;
    };
    server.answering = {1, kMain};
    // The menu after the first pick waits until the person is in the other window.
    server.gateAt = 1;
    OpenAtTheEnd open{server.gateOpen};
    server.options.acceptWithin = 60s;
    server.start();
    FourGLClient client(server.server->port());
    QWidget other;
    other.setWindowTitle(QStringLiteral("Outra janela"));
    other.setGeometry(900, 700, 240, 120);
    other.show();
    ASSERT_TRUE(desktop->activate(&other));
    std::string why;
    t4JSMainWindow* main = mainOnTheDesktop(*desktop, client, kMain, *server.server, why);
    ASSERT_NE(main, nullptr) << why;
    const auto menuIdle = [&] {
        t4JSApplication* app = client.application();
        return app && main->hasPendingRequest() && main->menuMode() && app->holdCount() == 0 &&
               app->inputBuffer()->isEmpty() && main->isActiveWindow() && QApplication::focusWidget();
    };
    ASSERT_TRUE(pumpUntil(menuIdle)) << "no menu";
    desktop->keysAt({"a"}, 0ms);
    ASSERT_TRUE(pumpUntil([&] { return heard->all().size() == 1; })) << "the first letter was not answered";
    ASSERT_TRUE(desktop->activate(&other));
    server.gateOpen = true;
    ASSERT_TRUE(pumpUntil([&] { return main->hasPendingRequest() && main->menuMode(); })) << "no menu again";
    ASSERT_TRUE(desktop->activate(client.application()->window()));
    ASSERT_TRUE(pumpUntil(menuIdle)) << "the menu did not get the keyboard back";
    desktop->keysAt({"a"}, 0ms);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_EQ(heard->all(), (std::vector<std::string>{"menu /A/A", "menu /A/A"}));
}

// ---- a prompt's corrections ----
//
// The program asks one PROMPT after another (created, shown, waited for). In each, a person types
// "abc", corrects it with a key at the end of the text or inside it, and presses Return: the program
// gets the text the field shows - "abc" and a BackSpace is "ab", not "abc". The cut goes to the
// clipboard, and Shift+Insert pastes it back elsewhere.

struct Correction {
    const char* name;
    std::vector<std::string> keys;  // after "abc", before Return
    std::string value;              // what the field shows, and the program gets
};
const Correction kCorrections[] = {
    {"BackSpace at the end", {"BackSpace"}, "ab"},
    {"BackSpace inside", {"Left", "BackSpace"}, "ac"},
    {"Delete at the end", {"Left", "Delete"}, "ab"},
    {"Delete inside", {"Home", "Delete"}, "bc"},
    {"Control+D at the end", {"Left", "ctrl+d"}, "ab"},
    {"Control+D inside", {"Home", "Right", "ctrl+d"}, "a"},
    {"a cut at the end", {"shift+Left", "shift+Delete"}, "ab"},
    {"a cut inside", {"Home", "shift+Right", "shift+Delete"}, "bc"},
    {"a paste at the end", {"Home", "shift+Right", "shift+Delete", "End", "shift+Insert"}, "bca"},
    {"a paste inside", {"shift+Left", "shift+Delete", "Home", "shift+Insert"}, "cab"},
    {"a letter after BackSpace", {"BackSpace", "x"}, "abx"},
};

struct PromptProgram {
    enum class At { Made, Shown, Waiting };
    At at = At::Made;
    int prompt = 0;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();

    static uint16_t id(int i) { return uint16_t(kFirstPrompt + i); }
    static std::vector<ts::Message> screen() {
        std::vector<ts::Message> m{create(kMain), window4gl()};
        for (const ts::Message& f : form4gl()) m.push_back(f);
        m.push_back(createPrompt(id(0), 4));
        return m;
    }
    std::optional<std::vector<ts::Message>> operator()(const Answer& raw) {
        if (raw.ack) return std::vector<ts::Message>{};
        switch (at) {
        case At::Made:  // the prompt's creation answered: it shows
            at = At::Shown;
            return std::vector<ts::Message>{{id(prompt), wire::ZR_4GLENDPROMPT, {f::HandleC(0)}}};
        case At::Shown:  // shown: it waits
            at = At::Waiting;
            return std::vector<ts::Message>{wait(id(prompt))};
        case At::Waiting: break;
        }
        const Answer a = Program::decoded(raw);
        heard->add(a.value);
        if (++prompt >= int(std::size(kCorrections))) return std::nullopt;
        at = At::Made;
        return std::vector<ts::Message>{createPrompt(id(prompt), 4 + prompt % 4)};
    }
};

TEST_F(FourGLKeyboard, APromptAnswersTheTextItsFieldShows) {
    Program server({PromptProgram::screen()});
    auto program = std::make_shared<PromptProgram>();
    server.follow = [program](const Answer& a) { return (*program)(a); };
    server.answering = {1};
    for (size_t i = 0; i < std::size(kCorrections); ++i) server.answering.insert(PromptProgram::id(int(i)));
    server.options.acceptWithin = 60s;
    server.start();
    std::vector<std::string> got, expected;
    {
        FourGLClient client(server.server->port());
        ASSERT_TRUE(pumpUntil([&] { return client.ended() || client.current(); })) << server.server->wait(1s).text();
        ASSERT_FALSE(client.ended());
        t4JSMainWindow* w = client.current();
        QWidget* top = client.application()->window();
        top->show();
        ASSERT_TRUE(desktop->activate(top));
        for (size_t i = 0; i < std::size(kCorrections); ++i) {
            const Correction& c = kCorrections[i];
            SCOPED_TRACE(c.name);
            // The prompt waits for the person with nothing held, its field with the keyboard.
            QPointer<t4JSPromptInput> input;
            ASSERT_TRUE(pumpUntil([&] {
                auto* hook = qobject_cast<t4JSPromptHook*>(client.session->findObjectHook(PromptProgram::id(int(i))));
                input = hook ? hook->input() : nullptr;
                t4JSApplication* app = client.application();
                return input && w->hasPendingRequest() && app->holdCount() == 0 && input->hasFocus();
            })) << "the prompt did not get the keyboard";
            std::vector<std::string> keys{"a", "b", "c"};
            keys.insert(keys.end(), c.keys.begin(), c.keys.end());
            keys.push_back("Return");
            desktop->keysAt(keys, 120ms);
            expected.push_back(std::string(c.name) + ": " + c.value);
            ASSERT_TRUE(pumpUntil([&] { return program->heard->all().size() > i; })) << "no answer";
            got.push_back(std::string(c.name) + ": " + program->heard->all()[i]);
        }
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
