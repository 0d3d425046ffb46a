// The 4GL prompt, the field kinds beside the text field and the display and input arrays through
// real sessions against the test server: the component factory builds their hooks, and what the
// client answers is checked byte for byte through the server's codec.
#include "fourglsession.h"

#include "lib_base/assertion.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/fields4gl.h"
#include "remote/4gl/multiline4gl.h"
#include "remote/4gl/prompt4gl.h"
#include "remote/4gl/window4gl.h"
#include "tests/support/pngbytes.h"
#include "tests/support/wirecodes.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

constexpr uint16_t kWin = 620;

ts::Message window4gl(int line, int column, int height, int width) {
    return {1,
            wire::ZR_4GLCREATEWINDOW,
            {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(kWin), f::HandleC(kMain),
             f::Boolean(false), f::Boolean(false)}};
}
ts::Message prompt(uint16_t id, std::vector<std::string> text, int length, bool single, int line) {
    return {1,
            wire::ZR_4GLCREATEPROMPT,
            {f::StringList(std::move(text)), f::Int(length), f::Boolean(single), f::HandleC(id),
             f::HandleC(kWin), f::Int(line)}};
}
ts::Message endPrompt(uint16_t id) {
    return {id, wire::ZR_4GLENDPROMPT, {f::HandleC(0)}};
}
const ts::Message kSplit{0, 0, {}};
ts::Message initForm(const std::string& name) {
    return {kWin, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String(name)}};
}
ts::Message field(uint16_t id, int line, int column, const std::string& name, int width,
                  const std::string& kind = "", const std::string& key = "", const std::string& items = "",
                  int lines = 1) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(column), f::HandleC(id), f::HandleC(kWin), f::String(name), f::Int(width),
             f::String(kind), f::String(key), f::String(items), f::Int(lines)}};
}
ts::Message arrayIds(uint16_t array, const std::vector<std::string>& ids) {
    return {array, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList(ids)}};
}
ts::Message arrayInput(uint16_t array, const std::string& value, uint16_t fieldId) {
    return {array, wire::ZR_4GLINPUT, {f::String(value), f::Char('C'), f::HandleC(fieldId)}};
}
ts::Message arrayScroll(uint16_t array, int rows, int top) {
    return {array, wire::ZR_4GLARRAYSCROLL, {f::Int(rows), f::Int(top)}};
}

QColor backgroundOf(t4JSInputAbs* field) {
    QWidget* w = field->fieldWidget();
    return w->palette().color(w->backgroundRole());
}

// The middle of a scroll bar's handle.
QPoint handleCentre(QScrollBar* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
}

// Drags the handle of the bar to its top (or bottom) end.
void dragHandle(QScrollBar* bar, bool toTop) {
    const QPoint from = handleCentre(bar);
    const QPoint to(from.x(), toTop ? -bar->height() : 2 * bar->height());
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(bar, from + (to - from) * i / 4);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

ts::Message displayTo(uint16_t id, const std::string& value) {
    return {id, wire::ZR_4GLDISPLAYTO, {f::String(value), f::Char('C'), f::Boolean(false), f::Int(0)}};
}
ts::Message inputOrder(const std::vector<std::string>& ids) {
    return {kWin, wire::ZR_4GLINPUTORDER, {f::StringList(ids)}};
}
ts::Message displayForm(const std::string& name) {
    return {kWin, wire::ZR_4GLDISPLAYFORM, {f::String(name)}};
}

// The main window once the program's first request (on the main window) is answered and the
// window's first field request is open; the application is active. Null when that does not come.
t4JSMainWindow* pastFirstRequest(Program& program, FourGLClient& client) {
    t4JSMainWindow* w = client.waiting(kMain);
    if (!w) return nullptr;
    client.activate();
    w->submit();
    return pumpUntil([&] { return program.answerCount() == 1 && w->hasPendingRequest(); }) ? w : nullptr;
}

t4JSInputAbs* fieldOf(FourGLClient& client, uint16_t id) {
    auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
    return hook ? hook->field() : nullptr;
}

int errorsFor(const FourGLClient& client, const QString& text) {
    int n = 0;
    for (const auto& box : client.boxes.boxes)
        n += box.text.startsWith(text) ? 1 : 0;
    return n;
}

int errorsEndingIn(const FourGLClient& client, const QString& text) {
    int n = 0;
    for (const auto& box : client.boxes.boxes)
        n += box.text.endsWith(text) ? 1 : 0;
    return n;
}

// The transcript's answers (ZR_RETURN) in order, with the object each answers for.
std::vector<std::pair<uint16_t, std::string>> answersOf(const Program& program) {
    std::vector<std::pair<uint16_t, std::string>> out;
    const std::vector<ts::Message> all = program.responder.transcript.messages();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].code == wire::ZR_RETURN)
            out.emplace_back(all[i].objectId, program.responder.transcript.body(int(i)));
    return out;
}

} // namespace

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
    // The next prompt's ZR_4GLENDPROMPT is answered on its own: counts may run ahead of a wait's.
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
        EXPECT_EQ(ts::encodeMessage({id, wire::ZR_RETURN, fields}).substr(4), body);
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
    // The submit ends the prompt at once (before the next prompt can start).
    EXPECT_FALSE(w->promptMode());
    EXPECT_FALSE(input->isVisible());
    EXPECT_FALSE(input->isEnabled());
    EXPECT_EQ(input->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(hook->label(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 3; }));
    expectAnswer(program.answer(2), kPrompt, "axy", "RETURN", "RETURN");

    // One keystroke: the first letter is the answer.
    hook = promptOf(kSingle);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->input()->maxLength(), 1);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClick(hook->input(), Qt::Key_S);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 5; }));
    expectAnswer(program.answer(4), kSingle, "s", "RETURN", "RETURN");

    // Control+X submits what has been typed.
    hook = promptOf(kThird);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClicks(hook->input(), "ab");
    QTest::keyClick(hook->input(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 7; }));
    expectAnswer(program.answer(6), kThird, "ab", "RETURN", "RETURN");

    // Return in a one-keystroke prompt: an empty answer.
    hook = promptOf(kFourth);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClick(hook->input(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 9; }));
    expectAnswer(program.answer(8), kFourth, "", "RETURN", "RETURN");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
    // After the announcement the client sent answers only: typing into a prompt is no event of
    // the server's objects.
    const std::vector<ts::Message> sent = program.responder.transcript.messages();
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_TRUE(sent[i].code == wire::ZR_RETURN || sent[i].code == wire::ZR_ACKL)
            << i << " " << std::hex << sent[i].code;
}

// A field width, a field's lines and a prompt length of two thousand million cells (a faulty
// program's), a field at INT_MIN: bounded to what a line edit holds before any cell arithmetic, the
// widgets within what Qt's geometry takes, and the session answers on.
TEST(FourGLFieldsSession, CellCountsBeyondAnyScreenAreBounded) {
    constexpr uint16_t kWide = 710, kFar = 711, kLong = 712;
    Program program({
        {create(kMain), window4gl(2, 3, 10, 60), initForm("f"),
         field(kWide, 1, 1, "largo", 2000000000, "", "", "", 2000000000),
         field(kFar, INT32_MIN, INT32_MAX, "longe", INT32_MIN, "TEXT"), wait(kMain)},
        {prompt(kLong, {"Nome", ": "}, 2000000000, false, INT32_MIN), kSplit, endPrompt(kLong)},
        {wait(kLong)},
    });
    program.answering = {kMain, kLong};
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSInputAbs* wide = fieldOf(client, kWide);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->fieldWidth(), 32767);
    EXPECT_LE(wide->fieldWidget()->width(), (1 << 24) - 1);
    ASSERT_NE(fieldOf(client, kFar), nullptr);
    EXPECT_EQ(fieldOf(client, kFar)->fieldWidth(), 0);
    client.activate();
    w->submit();
    t4JSPromptHook* hook = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        hook = qobject_cast<t4JSPromptHook*>(client.session->findObjectHook(kLong));
        return hook && hook->input() && w->hasPendingRequest();
    }));
    EXPECT_EQ(hook->input()->maxLength(), 32767);
    EXPECT_GT(hook->input()->width(), 0);
    EXPECT_LE(hook->input()->width(), (1 << 24) - 1);
    ASSERT_TRUE(pumpUntil([&] { return hook->input()->hasFocus(); }));
    QTest::keyClick(hook->input(), Qt::Key_Return);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
}

// A display array of three screen lines of a text field, a field with a button and a text field
// that starts under the button: the block's bounds, the neighbour narrowed, the scroll bar right of
// the block (inactive with fewer rows than lines, which disables the lines beyond the rows), the
// current row's colour, the wait on the current field, and the keys of the scroll bar's single
// steps, pages and drags to both ends. Then an input array: insert and delete answered true, the
// cursor position of its current field, and its wait. An unknown field id is the assertion
// "Input não encontrado." and leaves the session running.
TEST(FourGLFieldsSession, ArraysScrollThroughTheServer) {
    constexpr uint16_t kDisplay = 900, kInputArray = 901;
    std::vector<ts::Message> setUp{initForm("f")};
    for (int i = 0; i < 3; ++i) {
        const auto base = uint16_t(800 + 3 * i);
        setUp.push_back(field(base, 5 + i, 2, "a", 8));
        setUp.push_back(field(uint16_t(base + 1), 5 + i, 12, "b", 6, "FIELD_BMP", "F9"));
        setUp.push_back(field(uint16_t(base + 2), 5 + i, 15, "c", 10));
    }
    for (int i = 0; i < 2; ++i) {
        setUp.push_back(field(uint16_t(820 + 2 * i), 11 + i, 2, "d", 5));
        setUp.push_back(field(uint16_t(821 + 2 * i), 11 + i, 9, "e", 6, "FIELD_BMP", "F9"));
    }
    setUp.push_back({1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kDisplay), f::HandleC(kWin)}});
    for (int i = 0; i < 3; ++i)
        setUp.push_back(arrayIds(kDisplay, {std::to_string(800 + 3 * i), std::to_string(801 + 3 * i),
                                            std::to_string(802 + 3 * i)}));
    setUp.push_back({kDisplay, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
    setUp.push_back(arrayScroll(kDisplay, 2, 0));
    setUp.push_back(arrayInput(kDisplay, "x", 999));
    setUp.push_back(arrayInput(kDisplay, "abc", 803));
    setUp.push_back({kDisplay, wire::ZR_4GLSETARRAYROW, {f::Int(1)}});
    setUp.push_back(wait(kDisplay));
    Program program({
        {create(kMain), window4gl(1, 1, 16, 70), wait(kMain)},
        setUp,
        {arrayScroll(kDisplay, 10, 3), wait(kDisplay)},
        {wait(kDisplay)},
        {wait(kDisplay)},
        {wait(kDisplay)},
        {{kDisplay, wire::ZR_4GLENDARRAYS, {}},
         {1, wire::ZR_4GLCREATEINPUTARRAY, {f::HandleC(kInputArray), f::HandleC(kWin)}},
         arrayIds(kInputArray, {"820", "821"}),
         arrayIds(kInputArray, {"822", "823"}),
         {kInputArray, wire::ZR_4GLENDARRAYIDSINPUTS, {}},
         arrayInput(kInputArray, "hello", 822),
         {kInputArray, wire::ZR_4GLINPUTARRAYINSERT, {f::Int(1), f::Int(2)}}},
        {{kInputArray, wire::ZR_4GLINPUTARRAYDELETE, {f::Int(1), f::Int(2)}}},
        {{kInputArray, wire::ZR_4GLGETCURSORPOS, {}}},
        {arrayInput(kInputArray, "x", 998), wait(kInputArray)},
    });
    program.answering = {kMain, kDisplay, kInputArray};
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = pastFirstRequest(program, client);
    ASSERT_NE(w, nullptr);
    auto* hook = qobject_cast<t4JSDisplayArrayHook*>(client.session->findObjectHook(kDisplay));
    ASSERT_TRUE(hook && hook->array());
    t4JSDisplayArray* array = hook->array();
    ASSERT_EQ(array->lines().size(), 3u);
    auto at = [&](int line, int index) { return array->lines()[size_t(line)].fields().at(size_t(index)); };
    ASSERT_EQ(array->lines()[2].fields().size(), 3u);
    // The block: columns 2 to 24 (the narrowed neighbour ends there), lines 5 to 7.
    EXPECT_EQ(array->left(), 2);
    EXPECT_EQ(array->top(), 5);
    EXPECT_EQ(array->right(), 25);
    EXPECT_EQ(array->height(), 3);
    for (int line = 0; line < 3; ++line) {
        t4JSInputAbs* neighbour = at(line, 2);
        EXPECT_EQ(neighbour->column(), 17) << line;
        EXPECT_EQ(neighbour->fieldWidth(), 7) << line;
        EXPECT_EQ(neighbour->displayWidth(), 10) << line;
        auto* withButton = dynamic_cast<t4JSInputFieldBmp*>(at(line, 1));
        ASSERT_TRUE(withButton && withButton->button()) << line;
        EXPECT_EQ(withButton->button()->geometry(),
                  QRect(withButton->geometry().topRight() + QPoint(1, 0), QSize(11, 19)));
    }
    // Two rows for three lines: no scrolling, and the third line is out of use.
    t4JSWindow* window = w->findWindow(kWin);
    t4JSScrollBar* bar = array->scrollBar();
    ASSERT_TRUE(bar && window);
    EXPECT_FALSE(bar->isActive());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(window->cellToPoint(25, 5), QSize(17, 57)));
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(at(0, i)->fieldWidget()->isEnabled());
        EXPECT_TRUE(at(1, i)->fieldWidget()->isEnabled());
        EXPECT_FALSE(at(2, i)->fieldWidget()->isEnabled());
        // The current row (1) in its colour, the others white.
        EXPECT_EQ(backgroundOf(at(1, i)), QColor(224, 223, 227));
        EXPECT_EQ(backgroundOf(at(0, i)), QColor(255, 255, 255));
    }
    // The wait went to the current field.
    t4JSInputAbs* current = at(1, 0);
    EXPECT_EQ(hook->currentField(), current);
    EXPECT_EQ(current->value(), "abc");
    EXPECT_FALSE(current->isReadOnly());
    EXPECT_EQ(w->focusedId(), 803);
    EXPECT_EQ(errorsFor(client, QString::fromUtf8("ERR0026: ZR_4GLINPUT\nInput não encontrado.")), 1);
    // The box names the position the program's error reports have always named.
    EXPECT_EQ(errorsEndingIn(client, QStringLiteral("\n..\\remote\\t4jsdisplayarray - line 67")), 1);
    // An inactive scroll bar takes no click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    pumpFor(50ms);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(program.answerCount(), 1u);
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2 && w->hasPendingRequest(); }));
    Answer a = program.answer(1);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.id, kDisplay);
    EXPECT_EQ(a.value, "abc");
    EXPECT_EQ(a.focused, 803);

    // Ten rows: the scroll bar scrolls, and every line is in use.
    EXPECT_TRUE(bar->isActive());
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_TRUE(at(2, 0)->fieldWidget()->isEnabled());
    // Prompt mode: the scroll bar ignores the mouse.
    w->setPromptMode(true);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    pumpFor(50ms);
    EXPECT_EQ(program.answerCount(), 2u);
    w->setPromptMode(false);
    // A click on the bottom arrow: one step down.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3 && w->hasPendingRequest(); }));
    a = program.answer(2);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.key, "DOWN");
    EXPECT_EQ(a.lastKey, "DOWN");
    // A page up, as a click on the groove does it.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 4 && w->hasPendingRequest(); }));
    EXPECT_EQ(program.answer(3).key, "PREVPAGE");
    // The handle dragged to the top and to the bottom.
    bar->setValue(5);
    dragHandle(bar, true);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 5 && w->hasPendingRequest(); }));
    EXPECT_EQ(program.answer(4).key, "CONTROL-HOME");
    EXPECT_EQ(bar->value(), 1);
    dragHandle(bar, false);
    // The next steps need no user: the answers may run ahead.
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 6; }));
    EXPECT_EQ(program.answer(5).key, "CONTROL-END");

    // ZR_4GLENDARRAYS: the display array's fields are out of use.
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 7; }));
    for (t4JSInputAbs* f : array->fields()) {
        EXPECT_FALSE(f->fieldWidget()->isEnabled());
        EXPECT_EQ(backgroundOf(f), QColor(255, 255, 255));
    }
    auto* input = qobject_cast<t4JSInputArrayHook*>(client.session->findObjectHook(kInputArray));
    ASSERT_TRUE(input && input->array());
    // The field with a button is the rightmost of the second line: the block is two wider.
    EXPECT_EQ(input->array()->right(), 9 + 6 + 3);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 9 && w->hasPendingRequest(); }));
    for (size_t i : {6u, 7u}) {
        const std::string body = program.body(i);
        const auto fields = ts::decodeFields(body, ts::parseKinds("Boolean"));
        EXPECT_EQ(fields.at(0).integer, 1) << i;
        EXPECT_EQ(ts::encodeMessage({kInputArray, wire::ZR_RETURN, fields}).substr(4), body);
    }
    const std::string position = program.body(8);
    const auto positionFields = ts::decodeFields(position, ts::parseKinds("Int"));
    EXPECT_EQ(positionFields.at(0).integer, 5);
    EXPECT_EQ(ts::encodeMessage({kInputArray, wire::ZR_RETURN, positionFields}).substr(4), position);
    EXPECT_EQ(errorsFor(client, QString::fromUtf8("ERR0026: ZR_4GLINPUT\nInput não encontrado.")), 2);
    EXPECT_EQ(errorsEndingIn(client, QStringLiteral("\n..\\remote\\t4jsinputarray - line 74")), 1);
    EXPECT_EQ(input->inputField(), input->array()->lines()[1].fields()[0]);
    EXPECT_FALSE(input->inputField()->isArrayField());
    EXPECT_EQ(w->focusedId(), 822);
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 10; }));
    a = program.answer(9);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.value, "hello");
    EXPECT_EQ(a.focused, 822);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Check boxes and a radio group built by the input hook through the factory: the configuration's
// values and label, Space and Return (autonext submits), a value in braces, focus by mouse
// submitting "CLICK" and the click undone by "unchanged"; the radio's braced labels, Down and Up
// inside the group and past its ends, and a typed letter selecting and submitting.
TEST(FourGLFieldsSession, CheckBoxesAndRadioGroupsAnswerTheirValues) {
    constexpr uint16_t kCheck = 700, kOther = 701, kRadio = 702;
    Program program({
        {create(kMain), window4gl(1, 1, 16, 70), wait(kMain)},
        {initForm("f"), field(kCheck, 2, 2, "aceite", 1, "CHECK", "", "S N {Aceito}"),
         field(kOther, 3, 2, "outro", 1, "check", "", "Y N {}"),
         field(kRadio, 5, 2, "opcao", 10, "RADIO", "", "A {Opcao um} B Dois"),
         inputOrder({"700", "701", "702"}), displayForm("f"), kSplit, wait(kCheck)},
        {wait(kCheck)},
        {displayTo(kCheck, "{S}"), wait(kCheck)},
        {wait(kCheck)},
        {wait(kOther)},
        {wait(kRadio)},
        {displayTo(kRadio, "A"), wait(kRadio)},
        {wait(kRadio)},
    });
    program.answering = {kMain, kCheck, kOther, kRadio};
    program.gateAt = 5;
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = pastFirstRequest(program, client);
    ASSERT_NE(w, nullptr);
    auto* check = dynamic_cast<t4JSInputCheck*>(fieldOf(client, kCheck));
    auto* other = dynamic_cast<t4JSInputCheck*>(fieldOf(client, kOther));
    auto* radio = dynamic_cast<t4JSInputRadio*>(fieldOf(client, kRadio));
    ASSERT_TRUE(check && other && radio);
    EXPECT_EQ(check->text(), "Aceito");
    EXPECT_EQ(check->checkedValue(), "S");
    EXPECT_EQ(check->uncheckedValue(), "N");
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->type(), 'H');
    EXPECT_EQ(other->text(), " ");
    EXPECT_EQ(other->checkedValue(), "Y");
    EXPECT_FALSE(other->isChecked());
    ASSERT_TRUE(pumpUntil([&] { return check->hasFocus(); }));

    // Space checks the box; the value goes with the submit.
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(program.answerCount(), 1u);
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2 && w->hasPendingRequest(); }));
    Answer a = program.answer(1);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.value, "S");
    EXPECT_EQ(a.focused, kCheck);
    EXPECT_EQ(a.other, "");

    // With autonext, a change submits at once.
    check->setAutoNext(true);
    ASSERT_TRUE(pumpUntil([&] { return check->hasFocus(); }));
    QTest::keyClick(check, Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3 && w->hasPendingRequest(); }));
    EXPECT_EQ(program.answer(2).value, "N");
    // "{S}" checks the box; Return reports the state and, with autonext, submits.
    EXPECT_TRUE(check->isChecked());
    ASSERT_TRUE(pumpUntil([&] { return check->hasFocus(); }));
    QTest::keyClick(check, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 4 && w->hasPendingRequest(); }));
    EXPECT_EQ(program.answer(3).value, "S");

    // A click on the other box while this one has the focus: the focus moves with "CLICK".
    ASSERT_TRUE(other->isEnabled());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 5; }));
    a = program.answer(4);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.key, "CLICK");
    EXPECT_EQ(a.lastKey, "CLICK");
    EXPECT_EQ(a.focused, kOther);
    // Whatever the click did to the box meanwhile is undone when the server starts its input.
    other->setChecked(true);
    program.gateOpen = true;
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest(); }));
    EXPECT_FALSE(other->isChecked());
    w->submit();

    // The radio group: two items, the braced label whole.
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 6 && w->hasPendingRequest(); }));
    t4JSInputRadioList* list = radio->list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 2u);
    EXPECT_EQ(list->item(0)->text(), "Opcao um");
    EXPECT_EQ(list->item(0)->value(), "A");
    EXPECT_EQ(list->item(1)->text(), "Dois");
    EXPECT_EQ(list->item(1)->geometry(), QRect(0, 19, list->width(), 19));
    EXPECT_EQ(list->size(), QSize(11 * 7, 2 * 19));
    EXPECT_EQ(radio->value(), "");
    EXPECT_EQ(radio->type(), 'H');
    ASSERT_TRUE(pumpUntil([&] { return list->item(0)->hasFocus(); }));
    QTest::keyClicks(list->item(0), "b");
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 7 && w->hasPendingRequest(); }));
    a = program.answer(6);
    EXPECT_EQ(a.value, "B");
    EXPECT_EQ(a.focused, kRadio);
    // Selected by value; Down to the next item, Down past the last sends DOWN.
    EXPECT_TRUE(list->item(0)->isChecked());
    ASSERT_TRUE(pumpUntil([&] { return list->item(0)->hasFocus(); }));
    QTest::keyClick(list->item(0), Qt::Key_Down);
    ASSERT_TRUE(pumpUntil([&] { return list->item(1)->hasFocus(); }));
    EXPECT_EQ(program.answerCount(), 7u);
    QTest::keyClick(list->item(1), Qt::Key_Down);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 8 && w->hasPendingRequest(); }));
    EXPECT_EQ(program.answer(7).key, "DOWN");
    EXPECT_EQ(program.answer(7).value, "A");
    // Up on the first item sends UP.
    ASSERT_TRUE(pumpUntil([&] { return list->item(0)->hasFocus(); }));
    QTest::keyClick(list->item(0), Qt::Key_Up);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 9; }));
    EXPECT_EQ(program.answer(8).key, "UP");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// An image and a field with a button: a click sends the action key once; the button sits right
// of the field, follows read-only and ignores the mouse in prompt mode. The multi-line field:
// lines x width characters (typed or pasted), Backspace and the arrows when full, Shift+Home and
// Shift+End, Tab submitting, a value that looks like markup kept as it is, its cursor position.
TEST(FourGLFieldsSession, ImagesButtonsAndMultiLineFields) {
    constexpr uint16_t kImage = 703, kButtonField = 704, kMulti = 705;
    const std::string png = pngBytes(16, 16, Qt::red).toStdString();
    auto image = [&](uint16_t id) {
        return ts::Message{
            id, wire::ZR_SENDBMPBUFFER, {f::String("x.png"), f::Uint(png.size()), f::BinaryBuffer(png)}};
    };
    Program program({
        {create(kMain), window4gl(1, 1, 16, 70), wait(kMain)},
        {initForm("f"), field(kImage, 2, 2, "foto", 4, "BMP", "F7"),
         field(kButtonField, 5, 2, "cod", 6, "FIELD_BMP", "F9"),
         field(kMulti, 7, 2, "obs", 10, "", "", "", 3), image(kImage), image(kButtonField),
         inputOrder({"703", "704", "705"}), displayForm("f"), kSplit, wait(kImage)},
        {wait(kButtonField)},
        {wait(kMulti)},
        {{kMulti, wire::ZR_4GLGETCURSORPOS, {}}},
    });
    program.answering = {kMain, kImage, kButtonField, kMulti};
    program.gateAt = 4;
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = pastFirstRequest(program, client);
    ASSERT_NE(w, nullptr);
    auto* picture = dynamic_cast<t4JSInputImage*>(fieldOf(client, kImage));
    auto* withButton = dynamic_cast<t4JSInputFieldBmp*>(fieldOf(client, kButtonField));
    auto* multi = dynamic_cast<t4JSMultiLineInputText*>(fieldOf(client, kMulti));
    ASSERT_TRUE(picture && withButton && multi);
    EXPECT_EQ(picture->size(), QSize(16, 16));
    EXPECT_EQ(picture->type(), 'I');
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2 && w->hasPendingRequest(); }));
    pumpFor(30ms);
    EXPECT_EQ(program.answerCount(), 2u) << "one click, one submit";
    Answer a = program.answer(1);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.key, "F7");
    EXPECT_EQ(a.focused, kImage);

    // The button: right of the field, 11 x 19, enabled while the field is not read-only.
    t4JSInputFieldBmpBtn* button = withButton->button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(withButton->geometry().topRight() + QPoint(1, 0), QSize(11, 19)));
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    EXPECT_TRUE(button->isEnabled());
    withButton->setReadOnly(true);
    EXPECT_FALSE(button->isEnabled());
    withButton->setReadOnly(false);
    EXPECT_TRUE(button->isEnabled());
    w->setPromptMode(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    pumpFor(30ms);
    EXPECT_EQ(program.answerCount(), 2u);
    w->setPromptMode(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3 && w->hasPendingRequest(); }));
    pumpFor(30ms);
    EXPECT_EQ(program.answerCount(), 3u);
    EXPECT_EQ(program.answer(2).key, "F9");
    EXPECT_EQ(program.answer(2).focused, kButtonField);

    // The multi-line field: 10 wide and 3 high holds 30 characters.
    EXPECT_EQ(multi->maxCharacters(), 30);
    EXPECT_EQ(multi->size(),
              QSize(std::max(7, QFontMetrics(multi->currentFont()).horizontalAdvance('X')) * 11 + 3, 39));
    ASSERT_TRUE(pumpUntil([&] { return multi->hasFocus(); }));
    QTest::keyClicks(multi, QString(40, QLatin1Char('x')));
    EXPECT_EQ(multi->toPlainText().size(), 30);
    QTest::keyClick(multi, Qt::Key_Backspace);
    EXPECT_EQ(multi->toPlainText().size(), 29);
    QTest::keyClicks(multi, "yz");
    EXPECT_EQ(multi->toPlainText(), QString(29, QLatin1Char('x')) + "y");
    QTest::keyClick(multi, Qt::Key_Left);
    QTest::keyClick(multi, Qt::Key_Left);
    EXPECT_EQ(multi->textCursor().position(), 28);
    QTest::keyClick(multi, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(multi->textCursor().selectedText().size(), 2);
    QTest::keyClick(multi, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(multi->textCursor().selectedText().size(), 28);
    // A paste is cut to the room there is.
    multi->selectAll();
    QApplication::clipboard()->setText(QString(50, QLatin1Char('p')));
    multi->paste();
    EXPECT_EQ(multi->toPlainText(), QString(30, QLatin1Char('p')));
    EXPECT_EQ(w->value(), QString(30, QLatin1Char('p')));
    // A value that looks like markup is shown as it is.
    multi->setValueText("<b>a</b>");
    EXPECT_EQ(multi->toPlainText(), "<b>a</b>");
    // Tab submits.
    QTest::keyClick(multi, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 4; }));
    a = program.answer(3);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.value, "<b>a</b>");
    EXPECT_EQ(a.focused, kMulti);
    // The cursor position: column 3 of the second line is 3 x 2.
    multi->setValueText("ab\ncdef");
    QTextCursor cursor = multi->textCursor();
    cursor.setPosition(6);
    multi->setTextCursor(cursor);
    program.gateOpen = true;
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 5; }));
    const std::string body = program.body(4);
    const auto fields = ts::decodeFields(body, ts::parseKinds("Int"));
    EXPECT_EQ(fields.at(0).integer, 6);
    EXPECT_EQ(ts::encodeMessage({kMulti, wire::ZR_RETURN, fields}).substr(4), body);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}
