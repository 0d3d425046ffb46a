// The 4GL prompt, the field kinds beside the text field and the display and input arrays through
// real sessions against the test server: the component factory builds their hooks, and what the
// client answers is checked byte for byte through the server's codec.
#include "fourglsession.h"

#include "lib_base/assertion.h"
#include "remote/4gl/prompt4gl.h"
#include "remote/4gl/window4gl.h"

#include <QKeyEvent>

namespace {

constexpr uint16_t kCreateWindow = 0x02CA, kCreatePrompt = 0x02C9, kEndPrompt = 0x034C;
constexpr uint16_t kWin = 620;

ts::Message window4gl(int line, int column, int height, int width) {
    return {1, kCreateWindow, {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(kWin),
                               f::HandleC(kMain), f::Boolean(false), f::Boolean(false)}};
}
ts::Message prompt(uint16_t id, std::vector<std::string> text, int length, bool single, int line) {
    return {1, kCreatePrompt, {f::StringList(std::move(text)), f::Int(length), f::Boolean(single), f::HandleC(id),
                               f::HandleC(kWin), f::Int(line)}};
}
ts::Message endPrompt(uint16_t id) { return {id, kEndPrompt, {f::HandleC(0)}}; }
const ts::Message kSplit{0, 0, {}};

// The transcript's answers (ZR_RETURN) in order, with the object each answers for.
std::vector<std::pair<uint16_t, std::string>> answersOf(const Program& program) {
    std::vector<std::pair<uint16_t, std::string>> out;
    const std::vector<ts::Message> all = program.responder.transcript.messages();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].code == ts::kReturn) out.emplace_back(all[i].objectId, program.responder.transcript.body(int(i)));
    return out;
}

}  // namespace

// ZR_4GLCREATEPROMPT builds the label and the input on the line and is answered true;
// ZR_4GLENDPROMPT shows them, is answered true and turns prompt mode on; the wait gives the input
// the focus, and the typed answer (Control+D clearing the rest of the line) goes back with Return.
// A single-keystroke prompt submits its first key (Return: an empty value); Control+X submits what
// has been typed; every submit ends prompt mode and the prompt.
TEST(FourGLFieldsSession, PromptAsksOnItsLineAndSubmitsTheAnswer) {
    constexpr uint16_t kPrompt = 700, kSingle = 701, kThird = 702, kFourth = 703;
    Program program({
        {create(kMain), window4gl(2, 3, 10, 60), wait(kMain)},
        // The answer of ZR_4GLENDPROMPT starts the next step: the wait.
        {prompt(kPrompt, {"Nome", ": "}, 5, false, 3), kSplit, endPrompt(kPrompt)},
        {wait(kPrompt)},
        {prompt(kSingle, {"Continua? "}, 9, true, 4), kSplit, endPrompt(kSingle)},
        {wait(kSingle)},
        {prompt(kThird, {"C"}, 5, false, 5), kSplit, endPrompt(kThird)},
        {wait(kThird)},
        {prompt(kFourth, {"S/N "}, 1, true, 6), kSplit, endPrompt(kFourth)},
        {wait(kFourth)},
    });
    program.answering = {kMain, kPrompt, kSingle, kThird, kFourth};
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    t4JSWindow* window = w->findWindow(kWin);
    ASSERT_NE(window, nullptr);
    w->submit();

    auto promptOf = [&](uint16_t id) -> t4JSPromptHook* {
        t4JSPromptHook* hook = nullptr;
        pumpUntil([&] {
            hook = qobject_cast<t4JSPromptHook*>(client.session->findObjectHook(id));
            return hook && w->hasPendingRequest();
        });
        return w->hasPendingRequest() ? hook : nullptr;
    };
    t4JSPromptHook* hook = promptOf(kPrompt);
    ASSERT_NE(hook, nullptr);
    // Both prompt messages were answered true, in the server's encoding.
    int trueAnswers = 0;
    for (const auto& [id, body] : answersOf(program)) {
        if (body.size() != 1) continue;
        const auto fields = ts::decodeFields(body, ts::parseKinds("Boolean"));
        EXPECT_EQ(fields.at(0).integer, 1) << id;
        EXPECT_EQ(ts::encodeMessage({id, ts::kReturn, fields}).substr(4), body);
        ++trueAnswers;
    }
    EXPECT_EQ(trueAnswers, 2);
    QLabel* label = hook->label();
    t4JSPromptInput* input = hook->input();
    ASSERT_TRUE(label && input);
    EXPECT_EQ(label->text(), "Nome: ");
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(w->promptMode());
    // On the prompt's line of the window, in the main window's coordinates.
    const QPoint p = window->mapTo(w, window->cellRect(1, 3, 0, 0).topLeft());
    EXPECT_EQ(label->parentWidget(), w);
    EXPECT_EQ(label->geometry(), QRect(p, QSize(6 * QFontMetrics(label->font()).maxWidth(), 19)));
    EXPECT_EQ(input->geometry(), QRect(label->geometry().topRight() + QPoint(1, 0), QSize(6 * 7, 19)));
    EXPECT_EQ(input->maxLength(), 5);
    ASSERT_TRUE(pumpUntil([&] { return input->hasFocus(); }));
    QTest::keyClicks(input, "abc");
    QTest::keyClick(input, Qt::Key_Home);
    QTest::keyClick(input, Qt::Key_Right);
    QTest::keyClick(input, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(input->text(), "a");
    QTest::keyClicks(input, "xy");
    EXPECT_EQ(program.answerCount(), 2u);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3; }));
    expectAnswer(program.answer(2), kPrompt, "axy", "RETURN", "RETURN");
    EXPECT_FALSE(w->promptMode());
    EXPECT_FALSE(input->isVisible());
    EXPECT_FALSE(input->isEnabled());
    EXPECT_EQ(input->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(hook->label(), nullptr);

    // One keystroke: the first letter is the answer.
    hook = promptOf(kSingle);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->input()->maxLength(), 1);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClick(hook->input(), Qt::Key_S);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 5; }));
    expectAnswer(program.answer(4), kSingle, "s", "RETURN", "RETURN");

    // Control+X submits what has been typed.
    hook = promptOf(kThird);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClicks(hook->input(), "ab");
    QTest::keyClick(hook->input(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 7; }));
    expectAnswer(program.answer(6), kThird, "ab", "RETURN", "RETURN");

    // Return in a one-keystroke prompt: an empty answer.
    hook = promptOf(kFourth);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClick(hook->input(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 9; }));
    expectAnswer(program.answer(8), kFourth, "", "RETURN", "RETURN");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}
