// Edit keys typed into a 4GL program's fields while the program waits for the server, on a real X
// server: a private Xvfb with jwm, the client on the xcb platform, xdotool typing. The program asks
// for one field at a time (ZR_4GLINPUT and ZR_4GLWAITSUBMIT), the next field's request only once the
// answer has come. "abcd", Tab, "wxyz", Left, Left, Delete, Tab: typed slowly (each key once the
// program waits for the person) against a server at once, and as a burst against a server at once
// and 150 ms away, the server receives the same answers - the Delete held while the program waited
// deletes its character when it is replayed. Also with "DELETE" registered as a key of the program.
//
// An Escape typed while the program has been silent past the hang rule's time: the question, then
// "Não" or the program's answer taking it down; the Escape reaches the program after the keys typed
// before it.
//
// The program's question box typed ahead of: its letter held while the program is silent past that
// time, the question taken down by the program's answer - the box - and the letter answers the box.
#include "fourglsession.h"
#include "ondesktop.h"
#include "silentquestion.h"

#include "remote/4gl/messagebox4gl.h"
#include "remote/windows/silentserver.h"
#include "robot.h"
#include "tests/support/desktop.h"
#include "tests/support/wirecodes.h"
#include "tests/support/unavailable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr uint16_t kWindow = 660, kFirst = 661, kSecond2 = 662;
constexpr int kWidth = 16;

ts::Message textField(uint16_t id, int line) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(2), f::HandleC(id), f::HandleC(kWindow), f::String("campo"), f::Int(kWidth),
             f::String(""), f::String(""), f::String(""), f::Int(1)}};
}
ts::Message inputOf(uint16_t field) { return {field, wire::ZR_4GLINPUT, {f::String(""), f::Char('C'), f::HandleC(field)}}; }

// The screen and the first field's request; then the second's; the second's answer ends the session.
std::vector<std::vector<ts::Message>> program(bool deleteRegistered) {
    std::vector<ts::Message> screen{create(kMain),
                                    {1,
                                     wire::ZR_4GLCREATEWINDOW,
                                     {f::Int(2), f::Int(2), f::Int(12), f::Int(60), f::HandleC(kWindow), f::HandleC(kMain),
                                      f::Boolean(false), f::Boolean(false)}},
                                    {kWindow, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("edicao")}},
                                    textField(kFirst, 1),
                                    textField(kSecond2, 2),
                                    {kWindow, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}}};
    if (deleteRegistered) screen.push_back(registerKey(kMain, "DELETE"));
    screen.push_back(inputOf(kFirst));
    screen.push_back(wait(kFirst));
    return {screen, {inputOf(kSecond2), wait(kSecond2)}};
}

const std::vector<std::string> kKeys{"a", "b", "c", "d", "Tab", "w", "x", "y", "z", "Left", "Left", "Delete", "Tab"};

enum class Pace { Slowly, Burst };

// The answers the server received ("object value key"), the keys typed at `pace` against a server
// `delayMs` away; a failure when the program never came.
::testing::AssertionResult typeKeys(const Desktop& desktop, bool deleteRegistered, Pace pace, int delayMs,
                                    std::vector<std::string>& got) {
    Program server(program(deleteRegistered));
    server.answering = {kFirst, kSecond2, kMain};
    server.answerDelay = std::chrono::milliseconds(delayMs);
    server.options.acceptWithin = std::chrono::seconds(60);
    server.start();
    FourGLClient client(server.server->port());
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return ::testing::AssertionFailure() << "not on xcb";
    if (!pumpUntil([&] { return client.application() != nullptr || client.ended(); }, kClientLimit) || client.ended())
        return ::testing::AssertionFailure() << "no program: " << server.server->wait(std::chrono::seconds(1)).text();
    t4JSApplication* app = client.application();
    const auto waitsForThePerson = [&] {
        if (client.ended()) return true;
        t4JSMainWindow* w = client.current();
        QWidget* focus = QApplication::focusWidget();
        TEventBuffer* buffer = client.session->inputBuffer();
        return w && w->hasPendingRequest() && focus && w->isAncestorOf(focus) && buffer->isEmpty() &&
               !buffer->hasReplayCopies();
    };
    if (!pumpUntil(waitsForThePerson, kClientLimit) || client.ended())
        return ::testing::AssertionFailure() << "the first field was not asked for";
    if (!desktop.activate(app->window())) return ::testing::AssertionFailure() << "the program could not be activated";
    if (pace == Pace::Burst) {
        desktop.keysAt(kKeys, std::chrono::milliseconds(0));
    } else {
        for (const std::string& key : kKeys) {
            if (client.ended()) break;
            desktop.key(key);
            pumpUntil(waitsForThePerson, kClientLimit);
        }
    }
    pumpUntil([&] { return client.ended(); }, kClientLimit);
    for (size_t i = 0; i < server.answerCount(); ++i) {
        if (server.body(i).size() <= 1) continue;
        const Answer a = server.answer(i);
        std::string value = a.value;
        while (!value.empty() && value.back() == ' ') value.pop_back();
        got.push_back(std::to_string(a.id) + " \"" + value + "\" " + a.key);
    }
    server.server->wait(std::chrono::seconds(5));
    return ::testing::AssertionSuccess();
}

class EditKeysHeldByA4GLProgram : public ::testing::TestWithParam<std::tuple<bool, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop{{.bus = DesktopOptions::Bus::None, .pumped = true}};
};

TEST_P(EditKeysHeldByA4GLProgram, DeleteWhatTheyDeleteTypedSlowly) {
    const auto [deleteRegistered, delayMs] = GetParam();
    std::vector<std::string> slowly, burst;
    ASSERT_TRUE(typeKeys(desktop, deleteRegistered, Pace::Slowly, 0, slowly)) << "typed slowly";
    ASSERT_FALSE(slowly.empty());
    if (!deleteRegistered) EXPECT_EQ(slowly.back().rfind(std::to_string(kSecond2) + " \"wxz\"", 0), 0u) << slowly.back();
    ASSERT_TRUE(typeKeys(desktop, deleteRegistered, Pace::Burst, delayMs, burst)) << "as a burst";
    EXPECT_EQ(burst, slowly);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, EditKeysHeldByA4GLProgram,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 150)), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "DeleteRegistered" : "Delete") + "Delay" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- Escape through the question to end a silent session ----

enum class Silence { AnsweredNo, TakenDown };

class EscapeThroughTheQuestion4GL : public OnTheDesktop<Silence> {};

// A program with ESCAPE registered. "abc", Tab, "def", Tab; the program is silent on the second
// field's answer. The person types "gh" (held), then, past the hang rule's time, Escape: the
// question comes. Answered "Não", or taken down by the program's answer, it goes; the program asks
// for the first field again, and receives "gh" in it and the Escape as its key, once.
TEST_P(EscapeThroughTheQuestion4GL, ReachesTheProgramAfterTheQuestion) {
    const Silence silence = GetParam();
    std::vector<ts::Message> screen = program(false).front();
    screen.insert(screen.end() - 2, registerKey(kMain, "ESCAPE"));
    Program server({screen, {inputOf(kSecond2), wait(kSecond2)}, {inputOf(kFirst), wait(kFirst)}});
    server.answering = {kFirst, kSecond2, kMain};
    server.gateAt = 2;  // silent on the second field's answer
    server.options.acceptWithin = std::chrono::seconds(60);
    server.start();
    const OpenAtTheEnd openAtTheEnd{server.gateOpen};
    FourGLClient client(server.server->port());
    setBoxShower({});  // the real question
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr || client.ended(); }, kClientLimit));
    ASSERT_FALSE(client.ended()) << server.server->wait(std::chrono::seconds(1)).text();
    QWidget* top = client.application()->window();
    ASSERT_TRUE(pumpUntil([&] { return client.current() && client.current()->hasPendingRequest(); }, kClientLimit));
    ASSERT_TRUE(desktop.activate(top));
    desktop.keysAt({"a", "b", "c", "Tab", "d", "e", "f", "Tab"}, std::chrono::milliseconds(40));
    ASSERT_TRUE(pumpUntil([&] { return server.answerCount() >= 2; }, kClientLimit)) << "the fields were not answered";
    desktop.keysAt({"g", "h"}, std::chrono::milliseconds(40));
    ASSERT_TRUE(pumpUntil(
        [&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs + 400; }, kClientLimit));
    std::string why;
    const auto state = [&] { return std::string("answers: ") + std::to_string(server.answerCount()); };
    ASSERT_TRUE(silentquestion::closeThenNoOrTakenDown(desktop, client, top, [&] { desktop.key("Escape"); },
                                                       silence == Silence::TakenDown, [&] { server.gateOpen = true; },
                                                       why, state))
        << why;
    ASSERT_TRUE(pumpUntil([&] { return server.answerCount() >= 3 || client.ended(); }, kClientLimit))
        << "the program's field was never answered: the Escape was lost";
    const Answer third = server.answer(2);
    EXPECT_EQ(third.id, kFirst);
    EXPECT_EQ(third.key, "ESC") << "value \"" << third.value << "\"";
    EXPECT_NE(third.value.find("gh"), std::string::npos) << third.value;
    pumpUntil([&] { return client.ended(); }, kClientLimit);
    EXPECT_EQ(server.answerCount(), 3u) << "the Escape reached the program more than once";
    server.server->wait(std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(HeldInput, EscapeThroughTheQuestion4GL,
                         ::testing::Values(Silence::AnsweredNo, Silence::TakenDown), [](const auto& info) {
                             return std::string(info.param == Silence::AnsweredNo ? "AnsweredNo" : "TakenDown");
                         });

// ---- the program's question box after the question to end a silent session ----

class TheBoxAfterTheQuestion4GL : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop{{.bus = DesktopOptions::Bus::None, .pumped = true}};
};

ts::Message questionBox() {
    return {kMain,
            wire::ZR_4GLWINBUTTON,
            {f::String("Cadastro"), f::String("Gravar o registro?"), f::String("Sim"),
             f::StringList({"Sim", "N\xe3o", "Cancelar"}), f::String("QUESTION"), f::Int(0)}};
}

t4JSMessageBox* boxUp() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<t4JSMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// "abc", Tab: the program is silent on the field's answer, and its next request is its question
// box. The person types the box's letter "n" at once (held: the box is not there yet), then, past
// the hang rule's time, Alt+F4: the question comes, and the program's answer - the box, which
// opens inside the question's loop - takes it down. The held "n" answers the box: the program
// receives "N\xe3o".
TEST_F(TheBoxAfterTheQuestion4GL, TakesTheLetterTypedBeforeItOnceTheQuestionIsTakenDown) {
    Program server({program(false).front(), {questionBox()}});
    server.answering = {kFirst, kMain};
    server.gateAt = 1;  // silent on the field's answer
    server.options.acceptWithin = std::chrono::seconds(60);
    server.start();
    const OpenAtTheEnd openAtTheEnd{server.gateOpen};
    FourGLClient client(server.server->port());
    setBoxShower({});  // the real question
    // The box runs its loop inside the question's, under the test's pump: a box left up (its
    // letter lost) is taken down after a while, so that the test ends, and the test fails.
    bool boxStuck = false;
    QElapsedTimer boxFor;
    Robot watchdog;
    watchdog.then([&] {
        t4JSMessageBox* box = boxUp();
        if (!box) boxFor.invalidate();
        else if (!boxFor.isValid()) boxFor.start();
        else if (boxFor.elapsed() > 20000) {
            boxStuck = true;
            box->done(0);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr || client.ended(); }, kClientLimit));
    ASSERT_FALSE(client.ended()) << server.server->wait(std::chrono::seconds(1)).text();
    QWidget* top = client.application()->window();
    ASSERT_TRUE(pumpUntil([&] { return client.current() && client.current()->hasPendingRequest(); }, kClientLimit));
    ASSERT_TRUE(desktop.activate(top));
    desktop.keysAt({"a", "b", "c", "Tab", "n"}, std::chrono::milliseconds(40));
    ASSERT_TRUE(pumpUntil([&] { return server.answerCount() >= 1; }, kClientLimit)) << "the field was not answered";
    ASSERT_TRUE(pumpUntil(
        [&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs + 400; }, kClientLimit));
    std::string why;
    const auto state = [&] { return std::string("answers: ") + std::to_string(server.answerCount()); };
    ASSERT_TRUE(silentquestion::closeThenNoOrTakenDown(desktop, client, top, [&] { desktop.key("alt+F4"); }, true,
                                                       [&] { server.gateOpen = true; }, why, state))
        << why;
    ASSERT_TRUE(pumpUntil([&] { return server.answerCount() >= 2 || client.ended(); }, kClientLimit))
        << "the box was never answered";
    EXPECT_FALSE(boxStuck) << "the box stayed up: the letter typed before it was lost";
    EXPECT_EQ(ts::decodeFields(server.body(1), ts::parseKinds("String")).at(0).bytes, "N\xe3o");
    pumpUntil([&] { return client.ended(); }, kClientLimit);
    server.server->wait(std::chrono::seconds(5));
}

}  // namespace
