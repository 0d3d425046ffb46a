// Edit keys typed into a 4GL program's fields while the program waits for the server, on a real X
// server: a private Xvfb with jwm, the client on the xcb platform, xdotool typing. The program asks
// for one field at a time (ZR_4GLINPUT and ZR_4GLWAITSUBMIT), the next field's request only once the
// answer has come. "abcd", Tab, "wxyz", Left, Left, Delete, Tab: typed slowly (each key once the
// program waits for the person) against a server at once, and as a burst against a server at once
// and 150 ms away, the server receives the same answers - the Delete held while the program waited
// deletes its character when it is replayed. Also with "DELETE" registered as a key of the program.
#include "fourglsession.h"

#include "tests/support/desktop.h"
#include "tests/support/wirecodes.h"
#include "tests/support/unavailable.h"

#include <QApplication>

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

}  // namespace
