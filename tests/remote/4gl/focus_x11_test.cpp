// Where the keyboard of a 4GL program goes on a real desktop (a private Xvfb with jwm, the client on
// the xcb platform, xdotool typing at a person's pace): what the program asks for now has it,
// whatever activated the program's window - the window manager after a question box went, or after
// the person was in another window: the ring menu in menu mode, never the field of an INPUT already
// answered. And a PROMPT answers the text its field shows, whatever key changed it last.
#include "fourglsession.h"
#include "robot.h"

#include "remote/4gl/actions4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/prompt4gl.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// ---- the ring menu after a question box ----
//
// A ring menu Novo / Ver / Apagar / Saldo; Novo runs an INPUT of a name in a key context of its
// own, and then the program asks "Gravar o registro?" (Sim / Não / Cancelar) before it comes back
// to the menu at Novo. Every other option comes back to the menu at Novo at once.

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

// What the program heard, in order: "menu <value>/<key>/<last key>", "name <value>", "question
// <caption>" (the server's thread writes, the test reads).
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

struct RingProgram {
    enum class At { Menu, Name, Question };
    At at = At::Menu;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();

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

    std::optional<std::vector<ts::Message>> operator()(const Answer& raw) {
        if (raw.ack) return std::vector<ts::Message>{};
        if (at == At::Question) {
            const auto fields = ts::decodeFields(raw.body, ts::parseKinds("String"));
            heard->add("question " + (fields.empty() ? std::string("?") : fields[0].bytes));
            at = At::Menu;
            return menu(true);
        }
        const Answer a = Program::decoded(raw);
        if (at == At::Name) {
            heard->add("name " + a.value);
            at = At::Question;
            return std::vector<ts::Message>{question()};
        }
        heard->add("menu " + a.value + "/" + a.key + "/" + a.lastKey);
        if (a.key != "N") return menu(false);
        at = At::Name;
        return std::vector<ts::Message>{{kMain, wire::ZR_4GLKEYSTACKPUSH, {}},
                                        {kName, wire::ZR_4GLINPUT, {f::String(""), f::Char('C'), f::HandleC(kName)}},
                                        wait(kName)};
    }
};

class FourGLKeyboard : public OnASharedDesktop<FourGLKeyboard, int> {};

// One round: Novo by its letter, a name and Return, "s" in the box; a second and a half later, as a
// person looks at the menu again, Right (to Ver) and Return. The program hears Ver chosen from the
// menu, as it does without the box in between.
TEST_F(FourGLKeyboard, TheMenuAfterAQuestionBoxHasTheKeyboard) {
    const int rounds = std::getenv("LF_4GLBOXROUNDS") ? std::atoi(std::getenv("LF_4GLBOXROUNDS")) : 12;
    Program server({RingProgram::screen()});
    auto program = std::make_shared<RingProgram>();
    server.follow = [program](const Answer& a) { return (*program)(a); };
    server.answering = {kMain, kName};
    server.options.acceptWithin = 60s;
    server.responder.quiet = std::chrono::seconds(120);
    server.start();
    std::vector<std::string> expected;
    std::string why;
    int failed = 0;
    {
        FourGLClient client(server.server->port());
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        t4JSMainWindow* w = client.waiting(kMain);
        ASSERT_NE(w, nullptr) << server.server->wait(1s).text();
        QWidget* top = client.application()->window();
        top->show();
        ASSERT_TRUE(desktop->activate(top));
        auto* nameHook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(kName));
        ASSERT_TRUE(nameHook && nameHook->field());
        QWidget* name = nameHook->field()->fieldWidget();
        auto menuIdle = [&] {
            t4JSApplication* app = client.application();
            return app && w->hasPendingRequest() && w->menuMode() && app->holdCount() == 0 &&
                   app->inputBuffer()->isEmpty();
        };
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            ASSERT_TRUE(pumpUntil(menuIdle)) << "no menu";
            desktop->keysAt({"n"}, 0ms);
            ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && !w->menuMode() && name->hasFocus(); }))
                << "no INPUT";
            Robot robot;
            QPointer<t4JSMessageBox> box;
            auto boxSince = std::chrono::steady_clock::now();
            robot.then([&] {
                   const auto shown = Robot::shown<t4JSMessageBox>();
                   if (shown.empty()) return false;
                   box = shown.front();
                   boxSince = std::chrono::steady_clock::now();
                   return true;
               })
                .then([&] {
                    // A person answers once the box has the keyboard.
                    if (!box) return true;
                    if (!box->isActiveWindow() && std::chrono::steady_clock::now() - boxSince < 5s) return false;
                    if (!box->isActiveWindow()) desktop->activate(box);
                    desktop->keysAt({"s"}, 0ms);
                    return true;
                });
            desktop->typeAt("ana\r", 100ms);
            ASSERT_TRUE(pumpUntil([&] { return robot.finished() && !box; })) << "the box stayed";
            const size_t before = server.answerCount();
            (void)before;
            ASSERT_TRUE(pumpUntil(menuIdle)) << "no menu after the box";
            pumpFor(1500ms);
            desktop->keysAt({"Right"}, 0ms);
            pumpFor(300ms);
            desktop->keysAt({"Return"}, 0ms);
            expected.insert(expected.end(), {"menu /N/N", "name ana", "question Sim", "menu Novo/V/N"});
            ASSERT_TRUE(pumpUntil([&] { return program->heard->all().size() >= expected.size(); }));
            if (program->heard->all() != expected) {
                ++failed;
                break;
            }
        }
        std::printf("%zu rounds done, %d failed\n", expected.size() / 4, failed);
        EXPECT_EQ(program->heard->all(), expected);
    }
}

}  // namespace
