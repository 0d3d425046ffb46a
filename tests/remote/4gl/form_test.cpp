// 4GL forms and their fields through real sessions against the test server: the input hook built
// by the component factory for ZR_4GLCREATEEDITALIAS, the field messages, the forms of a window,
// the text field's typing, paste and context menu, and the expanded input. Every answer the
// client sends is decoded through the server's codec and compared byte for byte.
#include "fourglsession.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/help4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "tests/support/pngbytes.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

namespace f = ts::f;

constexpr uint16_t kWin = 630, kWin2 = 631;

ts::Message window(uint16_t id, int line, int column, int height, int width) {
    return {1,
            wire::ZR_4GLCREATEWINDOW,
            {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(id), f::HandleC(kMain),
             f::Boolean(false), f::Boolean(false)}};
}
ts::Message initForm(uint16_t win, const std::string& name) {
    return {win, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String(name)}};
}
ts::Message field(uint16_t id, int line, int column, int width, const std::string& type = "", int lines = 1,
                  uint16_t owner = kWin, const std::string& name = "campo") {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(column), f::HandleC(id), f::HandleC(owner), f::String(name), f::Int(width),
             f::String(type), f::String(""), f::String(""), f::Int(lines)}};
}
struct Attrs {
    bool noEntry = false, upshift = false, autoNext = false;
    std::string comment;
    bool invisible = false, downshift = false;
    std::string picture;
    bool grey = false;
};
ts::Message perAttr(uint16_t id, const Attrs& a) {
    return {id,
            wire::ZR_4GLFORMPERATTR,
            {f::Boolean(a.noEntry), f::Boolean(a.upshift), f::Boolean(a.autoNext), f::String(""),
             f::String(a.comment), f::Boolean(a.invisible), f::Boolean(false), f::Boolean(false),
             f::Boolean(a.downshift), f::String(a.picture), f::Boolean(a.grey), f::Value(ts::Variant{}),
             f::Boolean(false), f::Boolean(false), f::String(""), f::HandleC(id)}};
}
ts::Message attribute(uint16_t id, int colour, bool reverse, bool underline = false, int length = 0) {
    return {id,
            wire::ZR_4GLATRIBUTE,
            {f::Int(colour), f::Boolean(false), f::Boolean(reverse), f::Boolean(false), f::Boolean(underline),
             f::Int(0), f::Int(0), f::Int(0), f::Int(0), f::Int(0), f::Int(0), f::Boolean(length > 0),
             f::Int(length)}};
}
ts::Message inputOrder(uint16_t win, std::vector<std::string> ids) {
    return {win, wire::ZR_4GLINPUTORDER, {f::StringList(std::move(ids))}};
}
ts::Message endForm(uint16_t win) {
    return {win, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}};
}

t4JSInputText* textField(FourGLClient& client, uint16_t id) {
    auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
    return hook ? dynamic_cast<t4JSInputText*>(hook->field()) : nullptr;
}

int boxesWith(const FourGLClient& client, const QString& text) {
    int n = 0;
    for (const auto& box : client.boxes.boxes)
        n += box.text.contains(text) ? 1 : 0;
    return n;
}

// A program that opens the window with one form of the given fields and their attributes, then
// waits on the main window; `more` are the steps after it.
std::vector<std::vector<ts::Message>> formProgram(std::vector<ts::Message> fields,
                                                  std::vector<std::vector<ts::Message>> more) {
    std::vector<ts::Message> first{create(kMain), window(kWin, 2, 2, 16, 60), initForm(kWin, "cliente")};
    first.insert(first.end(), fields.begin(), fields.end());
    first.push_back(endForm(kWin));
    first.push_back(wait(kMain));
    std::vector<std::vector<ts::Message>> steps{first};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

} // namespace

TEST(FourGLForms, TypeTextsGiveTheirKindsWithoutCase) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"RADIO", 2}, {"radio", 2}, {"Button", 6}, {"CHECK", 3}, {"field_bmp", 5}, {"COMBO", 4},
        {"label", 7}, {"BMP", 1},   {"", 0},       {"CHAR", 0},  {"RADIOS", 0},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(fourgl::fieldTypeOf(QString::fromLatin1(text)), kind) << text;
    EXPECT_EQ(fourgl::widgetKindOf(0, 1), 0);
    EXPECT_EQ(fourgl::widgetKindOf(0, 2), 8);
    EXPECT_EQ(fourgl::widgetKindOf(0, 0), 8);
    EXPECT_EQ(fourgl::widgetKindOf(3, 2), 3);
}

TEST(FourGLForms, FormLinesLoseTheirBracketsAndKeepTheLastDashOfARun) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"+-----+", "     - "},
        {"[nome      ]", " nome       "},
        {"a-b", "a-b"},
        {"--", " -"},
        {"-+", "- "},
        {"Codigo: [    ] - Nome", "Codigo:        - Nome"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(t4JSForm::rewriteFormLine(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// The factory builds t4JSInputHook with a text field on the window's current form, placed on its
// cells; kinds whose widgets are not built yet build nothing; COMBO, BUTTON and LABEL, a field
// without an owner and a window without a form are assertions of their messages.
TEST(FourGLForms, TheInputHookBuildsTheFieldOfItsKindOnTheCurrentForm) {
    Program program(
        {{create(kMain), window(kWin, 2, 2, 16, 60), initForm(kWin, "cliente"),
          field(640, 2, 5, 10, "", 1, kWin, "nome"), field(641, 3, 5, 10, "radio"),
          field(648, 3, 30, 10, "RADIO"), field(642, 4, 5, 10, "", 2), field(643, 5, 5, 4, "Combo"),
          field(644, 5, 5, 4, "button"), field(645, 5, 5, 4, "LABEL"), field(646, 6, 5, 4, "", 1, 0),
          window(kWin2, 1, 1, 4, 20), field(647, 1, 1, 4, "", 1, kWin2), wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    (*client.app)->clientLog()->Open(true);
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSWindow* win = w->findWindow(kWin);
    ASSERT_NE(win, nullptr);
    t4JSInputText* text = textField(client, 640);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind(), 0);
    EXPECT_EQ(text->name(), "clientenome");
    EXPECT_EQ(text->column(), 5);
    EXPECT_EQ(text->line(), 2);
    EXPECT_EQ(text->fieldWidth(), 10);
    EXPECT_EQ(text->maxLength(), 10);
    EXPECT_EQ(text->parentWidget(), win);
    EXPECT_EQ(text->geometry(), QRect(win->cellToPoint(5, 2), QSize(11 * 7, 19)));
    EXPECT_EQ(text->font().pixelSize(), 11);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_FALSE(text->isInInput());
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    ASSERT_NE(win->currentForm(), nullptr);
    EXPECT_EQ(win->currentForm()->name(), "cliente");
    EXPECT_EQ(win->currentForm()->inputs().findById(640), text);
    // Radio (kind 2) and the two-line text field (kind 8) come with their own widgets.
    EXPECT_EQ(client.session->findObjectHook(641) != nullptr, has4GLFieldMaker(2));
    EXPECT_EQ(client.session->findObjectHook(642) != nullptr, has4GLFieldMaker(8));
    for (uint16_t id : {643, 644, 645, 646, 647})
        EXPECT_EQ(client.session->findObjectHook(id), nullptr) << id;
    EXPECT_EQ(boxesWith(client, "Input nao implementado."), 3);
    EXPECT_EQ(boxesWith(client, "INVALID OWNER HANDLE"), 1);
    EXPECT_EQ(boxesWith(client, "INVALID ACTIVE FORM"), 1);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
    // A kind without its widget is logged once, however many fields of it come.
    (*client.app)->clientLog()->Close();
    const std::string log = readAll((*client.app)->clientLog()->FilePath());
    for (int kind : {2, 8}) {
        const std::string line = "4GL field kind " + std::to_string(kind) + " is not built yet";
        const size_t first = log.find(line);
        if (has4GLFieldMaker(kind)) continue;
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
}

// The field's messages: the value trimmed, DISPLAYTO with its length, the colours with and
// without reverse, the per-field attributes in their order, the wait for a submit that focuses
// the field and marks it unchanged, the cursor position and the tab focus request.
TEST(FourGLForms, FieldMessagesReachTheFieldThroughItsHook) {
    Attrs nome;
    nome.upshift = true;
    nome.comment = "Nome do cliente";
    Attrs fixed;
    fixed.noEntry = true;
    fixed.grey = true;
    fixed.invisible = true;
    Program program(formProgram(
        {field(640, 2, 5, 10),
         field(641, 3, 5, 10),
         field(642, 4, 5, 6),
         field(643, 5, 5, 6),
         field(644, 6, 5, 6),
         field(645, 7, 5, 6),
         field(646, 8, 5, 6),
         perAttr(640, nome),
         perAttr(646, fixed),
         {640, wire::ZR_4GLINPUT, {f::String("abc   "), f::Char('C'), f::HandleC(640)}},
         {641, wire::ZR_4GLDISPLAYTO, {f::String("12  "), f::Char('N'), f::Boolean(true), f::Int(6)}},
         attribute(642, 2, false),
         attribute(643, 2, true, true, 8),
         attribute(644, 0, true),
         attribute(645, 9, true),
         attribute(646, 4, true)},
        {{{640, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}},
         {{640, wire::ZR_4GLGETCURSORPOS, {}}},
         {{641, wire::ZR_SETTABFOCUS, {f::HandleC(641)}}}}));
    program.answering.insert({640, 641});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSInputText* nomeField = textField(client, 640);
    t4JSInputText* number = textField(client, 641);
    ASSERT_TRUE(nomeField && number);
    EXPECT_EQ(nomeField->value(), "abc");
    EXPECT_EQ(nomeField->text(), "abc");
    EXPECT_EQ(number->type(), 'N');
    EXPECT_EQ(number->maxLength(), 6);
    EXPECT_EQ(number->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Colours: the Text role without reverse; with it the background, and black text.
    auto text = [](QWidget* x) { return x->palette().color(QPalette::Active, QPalette::Text); };
    auto back = [](QWidget* x) { return x->palette().color(x->backgroundRole()); };
    QWidget* c2 = textField(client, 642);
    QWidget* c2r = textField(client, 643);
    QWidget* c0r = textField(client, 644);
    QWidget* c9r = textField(client, 645);
    QWidget* grey = textField(client, 646);
    EXPECT_EQ(text(c2), QColor(128, 128, 0, 80));
    EXPECT_EQ(back(c2), QColor(Qt::white));
    EXPECT_EQ(back(c2r), QColor(255, 255, 0, 80));
    EXPECT_EQ(text(c2r), QColor(0, 0, 0, 255));
    EXPECT_TRUE(c2r->font().underline());
    EXPECT_EQ(textField(client, 643)->maxLength(), 8);
    EXPECT_EQ(back(c0r), QColor(Qt::white)) << "colour 0 changes nothing";
    EXPECT_EQ(text(c0r), QApplication::palette(c0r).color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(back(c9r), QColor(46, 46, 46, 100));
    // Grey first, then the reverse red of ZR_4GLATRIBUTE that came later.
    EXPECT_EQ(back(grey), QColor(255, 0, 0, 80));
    EXPECT_TRUE(textField(client, 646)->isGreyed());
    EXPECT_TRUE(textField(client, 646)->isReadOnly());
    EXPECT_FALSE(textField(client, 646)->isInInput());
    EXPECT_TRUE(textField(client, 646)->isPassword());
    EXPECT_TRUE(nomeField->upshift());
    client.activate();
    w->submit();

    // The field's own wait: in input, focused, its comment shown, the value and "NC" ready.
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && nomeField->hasFocus(); }));
    EXPECT_TRUE(nomeField->isInInput());
    EXPECT_FALSE(nomeField->isReadOnly());
    EXPECT_EQ(w->focusedId(), 640);
    EXPECT_EQ(w->otherParms(), "NC");
    EXPECT_EQ(w->value(), "abc");
    EXPECT_EQ(w->lastFocusedField(), nomeField);
    EXPECT_EQ(w->findWindow(kWin)->fieldFocusWidget(), nomeField);
    EXPECT_EQ(w->findWindow(kWin)->currentField(), nomeField);
    // The comment on a line of its own, the window's last: never over the form's texts above it.
    QLineEdit* comment = w->findWindow(kWin)->commentLine();
    EXPECT_EQ(comment->text(), "Nome do cliente");
    EXPECT_TRUE(comment->isVisible());
    EXPECT_EQ(comment->geometry(), w->findWindow(kWin)->cellRect(1, 16, 61, 1));
    EXPECT_TRUE(w->findWindow(kWin)->messageLine()->isHidden());
    EXPECT_EQ(nomeField->selectedText(), "abc") << "focus selects all";
    QTest::keyClicks(nomeField, "xy");
    EXPECT_EQ(nomeField->text(), "XY");
    QTest::keyClick(nomeField, Qt::Key_Left);
    QTest::keyClick(nomeField, Qt::Key_Return);
    // The cursor position is asked right after: count at least.
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 2; }));
    Answer a = program.answer(1);
    EXPECT_EQ(a.id, 640);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.value, "XY");
    EXPECT_EQ(a.key, "RETURN");
    EXPECT_EQ(a.lastKey, "\r");
    EXPECT_EQ(a.focused, 640);
    EXPECT_EQ(a.other, "") << "typing clears the unchanged mark";
    EXPECT_TRUE(comment->isHidden()) << "the comment goes with the submit";

    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 3; }));
    const auto pos = ts::decodeFields(program.body(2), ts::parseKinds("Int"));
    EXPECT_EQ(pos.at(0).integer, 1);
    EXPECT_EQ(ts::encodeMessage({640, wire::ZR_RETURN, pos}).substr(4), program.body(2));

    // ZR_SETTABFOCUS: the same answer as a wait, without the focus moving there.
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest(); }));
    EXPECT_EQ(w->focusedId(), 641);
    EXPECT_EQ(w->otherParms(), "NC");
    EXPECT_EQ(w->findWindow(kWin)->currentField(), number);
    EXPECT_FALSE(number->isInInput());
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 4; }));
    a = program.answer(3);
    EXPECT_EQ(a.id, 641);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.value, "12");
    EXPECT_EQ(a.focused, 641);
    EXPECT_EQ(a.other, "NC");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Help takes the screen from the program: while ZR_4GLSHOWHELP's pages show, the forms of the
// program's windows stop their input, and "Resume" gives it back to them with the program's window.
TEST(FourGLForms, HelpTakesTheScreenFromTheProgramsFormsAndGivesItBack) {
    Program program({{create(kMain), window(kWin, 2, 2, 16, 60), initForm(kWin, "f"), field(665, 2, 5, 10),
                      endForm(kWin), inputOrder(kWin, {"665"}), wait(kMain)},
                     {{kMain, wire::ZR_4GLSHOWHELP, {f::StringList({"Ajuda do campo"})}}},
                     {wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSInputText* field = textField(client, 665);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isInInput());
    client.activate();
    w->submit();
    t4JSHelpWindow* help = client.application()->helpWindow();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2 && help->isVisible(); }));
    EXPECT_FALSE(field->isInInput());
    EXPECT_TRUE(field->isReadOnly());
    // Down to "Resume", Return on it.
    t4JSFocusManager* focus = help->topManager()->focusManager();
    ASSERT_NE(focus->currentButton(), nullptr);
    QTest::keyClick(focus->currentButton(), Qt::Key_Down);
    ASSERT_NE(focus->currentButton(), nullptr);
    EXPECT_EQ(focus->currentButton()->action()->caption(), "Resume");
    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(field->isInInput());
    EXPECT_FALSE(field->isReadOnly());
    ASSERT_NE(client.waiting(kMain), nullptr);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Forms show and hide their fields together: a new form hides the one before, the end of the
// form lines shows it; the input order starts input, a double click on the window submits, and
// ZR_4GLDISPLAYFORM (without case) brings the first form back and stops the second's input.
TEST(FourGLForms, FormsShowHideAndTakeInputInTheirOrder) {
    Program program(
        {{create(kMain), window(kWin, 2, 2, 16, 60), initForm(kWin, "f1"), field(660, 2, 5, 10),
          endForm(kWin), initForm(kWin, "f2"), field(661, 3, 5, 10), field(662, 4, 5, 10), endForm(kWin),
          inputOrder(kWin, {"662", "x", "999"}), wait(kMain)},
         // ZR_4GLDISPLAYFORM answers: it ends its pack.
         {{kWin, wire::ZR_4GLDISPLAYFORM, {f::String("F1")}},
          ts::Message{},
          {kWin, wire::ZR_4GLDISPLAYFORMLINE, {f::Int(1), f::Int(2), f::String("[+---+]"), f::HandleC(0)}},
          {kWin, wire::ZR_4GLCLEARINPUTORDER, {}},
          {661, wire::ZR_FREE, {}},
          wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSWindow* win = w->findWindow(kWin);
    t4JSInputText *a = textField(client, 660), *c = textField(client, 662);
    QPointer<t4JSInputText> b = textField(client, 661);
    ASSERT_TRUE(win && a && b && c);
    EXPECT_TRUE(a->isHidden());
    EXPECT_TRUE(a->shown()) << "shown once by its own form's end";
    EXPECT_TRUE(b->isVisible() && c->isVisible());
    EXPECT_EQ(win->currentForm()->name(), "f2");
    EXPECT_EQ(win->currentForm()->inputOrder(), (std::vector<uint16_t>{662, 999}));
    EXPECT_TRUE(c->isInInput());
    EXPECT_FALSE(c->isReadOnly());
    EXPECT_FALSE(b->isInInput());
    QTest::mouseDClick(win, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    expectAnswer(program.answer(0), kMain, "", "DBLCLICK", "DBLCLICK");

    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_EQ(win->currentForm()->name(), "f1");
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(c->isHidden());
    EXPECT_FALSE(c->isInInput());
    EXPECT_TRUE(c->isReadOnly());
    EXPECT_TRUE(win->forms().find("F2")->inputOrder().empty() == false)
        << "only the current form's order is cleared";
    bool found = false;
    for (const t4JSDisplayItem& item : win->shapes())
        found |= item.kind == 1 && item.text == "    -  ";
    EXPECT_TRUE(found) << "the form line as a text of the window";
    // ZR_FREE of a field: it leaves its form with its widget.
    EXPECT_TRUE(pumpUntil([&] { return b.isNull(); }));
    t4JSForm* second = win->forms().find("f2");
    EXPECT_EQ(second->inputs().findById(661), nullptr);
    EXPECT_EQ(second->inputs().size(), 1u);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

namespace {

// The fields of the typing tests, all in input on one form.
enum : uint16_t {
    kPic = 700,
    kRight,
    kAlpha,
    kPlain,
    kDown,
    kNum,
    kAuto,
    kAutoPic,
    kLong,
    kPaste,
    kNext,
    kPhone,
    kAnyPic
};

std::vector<ts::Message> typingFields() {
    auto attrs = [](uint16_t id, auto set) {
        Attrs a;
        set(a);
        return perAttr(id, a);
    };
    std::vector<ts::Message> out = {
        field(kPic, 1, 2, 5),
        field(kRight, 2, 2, 4),
        field(kAlpha, 3, 2, 2),
        field(kPlain, 4, 2, 12),
        field(kDown, 5, 2, 10),
        field(kNum, 6, 2, 4),
        field(kAuto, 7, 2, 3),
        field(kAutoPic, 8, 2, 3),
        field(kLong, 9, 2, 5),
        field(kPaste, 10, 2, 10),
        field(kNext, 11, 2, 20),
        field(kPhone, 12, 2, 15),
        field(kAnyPic, 13, 2, 5),
        attrs(kPhone, [](Attrs& a) { a.picture = "(##) #####-####"; }),
        attrs(kAnyPic, [](Attrs& a) { a.picture = "XXXXX"; }),
        attrs(kPic, [](Attrs& a) { a.picture = "##/##"; }),
        attrs(kRight, [](Attrs& a) { a.picture = " ###"; }),
        attrs(kAlpha, [](Attrs& a) { a.picture = "AA"; }),
        attrs(kDown, [](Attrs& a) { a.downshift = true; }),
        attrs(kAuto, [](Attrs& a) { a.autoNext = true; }),
        attrs(kAutoPic,
              [](Attrs& a) {
                  a.autoNext = true;
                  a.picture = "###";
              }),
        attrs(kPaste, [](Attrs& a) { a.autoNext = true; }),
        {kNum, wire::ZR_4GLINPUT, {f::String(""), f::Char('N'), f::HandleC(kNum)}},
        {kLong, wire::ZR_4GLINPUT, {f::String(""), f::Char('T'), f::HandleC(kLong)}},
    };
    std::vector<std::string> order;
    for (uint16_t id = kPic; id <= kPhone; ++id)
        order.push_back(std::to_string(id));
    out.push_back(inputOrder(kWin, order));
    return out;
}

} // namespace

// Typing without a round trip: pictures with their literals, refused characters, Delete and
// Backspace, right alignment, insert and overwrite, the shifts, Control+D, numbers fitted to
// their width, paste cleaning and the saved selection, and the context menu's entries.
TEST(FourGLForms, TextFieldsApplyPictureShiftAndInsertModeWhileTyping) {
    Program program(formProgram(typingFields(), {}));
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    auto focus = [&](uint16_t id) {
        t4JSInputText* t = textField(client, id);
        t->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(pumpUntil([&] { return t->hasFocus(); })) << id;
        return t;
    };
    // Fields with attributes take input with their own ZR_4GLWAITSUBMIT; here all at once.
    for (uint16_t id = kPic; id <= kPhone; ++id) {
        ASSERT_NE(textField(client, id), nullptr) << id;
        textField(client, id)->beginInput();
    }

    // "##/##": the literal is skipped, a letter refused, Delete shows the picture error, Backspace
    // writes a blank one to the left.
    t4JSInputText* pic = focus(kPic);
    QTest::keyClicks(pic, "123");
    EXPECT_EQ(pic->text(), "12/3 ");
    EXPECT_EQ(pic->cursorPosition(), 4);
    QTest::keyClick(pic, Qt::Key_Delete);
    EXPECT_EQ(pic->text(), "12/3 ");
    EXPECT_EQ(w->errorText(), "You cannot use this editing feature because a picture exists.");
    QTest::keyClick(pic, Qt::Key_Backspace);
    EXPECT_EQ(pic->text(), "12/  ");
    EXPECT_EQ(pic->cursorPosition(), 3);
    QTest::keyClick(pic, Qt::Key_A);
    EXPECT_EQ(pic->text(), "12/  ");
    EXPECT_EQ(w->value(), "12/  ");

    // A literal before the first position: an empty field takes the picture's literals.
    t4JSInputText* phone = focus(kPhone);
    QTest::keyClicks(phone, "11987654321");
    EXPECT_EQ(phone->text(), "(11) 98765-4321");

    // A leading blank aligns right; 'A' takes letters only.
    EXPECT_EQ(textField(client, kRight)->applyShiftAndPicture("12"), "  12");
    EXPECT_EQ(textField(client, kRight)->applyShiftAndPicture("1"), "   1");
    EXPECT_EQ(textField(client, kPic)->applyShiftAndPicture("12/34"), "12/34");
    t4JSInputText* alpha = focus(kAlpha);
    QTest::keyClicks(alpha, "1b");
    EXPECT_EQ(alpha->text(), "b ");

    // Insert, then overwrite after Insert; Control+D deletes to the end.
    t4JSInputText* plain = focus(kPlain);
    QTest::keyClicks(plain, "abc");
    QTest::keyClick(plain, Qt::Key_Home);
    QTest::keyClick(plain, Qt::Key_X);
    EXPECT_EQ(plain->text(), "xabc");
    EXPECT_TRUE(plain->insertMode());
    QTest::keyClick(plain, Qt::Key_Insert);
    EXPECT_FALSE(plain->insertMode());
    QTest::keyClick(plain, Qt::Key_Y);
    EXPECT_EQ(plain->text(), "xybc");
    QTest::keyClick(plain, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), "xy");
    EXPECT_FALSE(w->hasPendingRequest() == false) << "Control+D does not submit";

    t4JSInputText* down = focus(kDown);
    QTest::keyClicks(down, "ABC");
    EXPECT_EQ(down->text(), "abc");

    // Type N: right aligned, fitted to its width ('*' when it does not fit).
    t4JSInputText* num = textField(client, kNum);
    EXPECT_EQ(num->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    num->setValueText("12");
    EXPECT_EQ(num->value(), "12");
    num->setValueText("12345");
    tString stars("12345");
    fitNumberToWidth(stars, 4);
    EXPECT_EQ(num->value(), toQString(stars));
    EXPECT_EQ(num->text(), "****") << "the line edit shows what fits";

    // Paste: CR, LF and TAB go; a saved selection before the cursor is replaced.
    plain = focus(kPlain);
    plain->clear();
    QApplication::clipboard()->setText("a\r\nb\tc");
    plain->paste();
    EXPECT_EQ(plain->text(), "abc");
    plain->setText("hello world");
    plain->setSelection(6, 5);
    std::unique_ptr<QMenu> menu(plain->createFieldMenu());
    EXPECT_EQ(plain->savedSelection(), "world");
    QApplication::clipboard()->setText("there");
    plain->deselect();
    plain->setCursorPosition(11);
    plain->paste();
    EXPECT_EQ(plain->text(), "hello there");
    EXPECT_TRUE(plain->savedSelection().isEmpty());

    // The context menu: its entries and when each is enabled.
    // The entries with whether each is enabled ("-" a separator).
    auto entries = [](QMenu* m) {
        std::vector<std::pair<QString, bool>> out;
        for (QAction* a : m->actions())
            out.emplace_back(a->isSeparator() ? QString("-") : a->text(), a->isEnabled());
        return out;
    };
    auto expected = [](std::vector<bool> enabled) {
        static const char* const names[] = {"Undo",
                                            "Redo",
                                            "-",
                                            "Cut  <Shift>+<Delete>",
                                            "Copy  <Ctrl>+<Insert>",
                                            "Paste  <Shift>+<Insert>",
                                            "Clear",
                                            "-",
                                            "Select All"};
        std::vector<std::pair<QString, bool>> out;
        for (size_t i = 0; i < std::size(names); ++i)
            out.emplace_back(names[i], enabled.at(i));
        return out;
    };
    plain->selectAll();
    menu.reset(plain->createFieldMenu());
    // Every edit passes through the field's own setText, which leaves nothing to undo.
    EXPECT_EQ(entries(menu.get()), expected({false, false, true, true, true, true, true, true, true}));
    t4JSInputText* readOnly = textField(client, kNext);
    readOnly->endInput();
    readOnly->setValueText("abc");
    menu.reset(readOnly->createFieldMenu());
    EXPECT_EQ(entries(menu.get()), expected({false, false, true, false, false, false, false, true, true}));
    readOnly->setValueText("");
    menu.reset(readOnly->createFieldMenu());
    EXPECT_FALSE(menu->actions().back()->isEnabled()) << "nothing to select";
    QApplication::clipboard()->clear();
    menu.reset(plain->createFieldMenu());
    EXPECT_FALSE(menu->actions().at(5)->isEnabled()) << "nothing to paste";
    menu.reset();

    EXPECT_THROW(plain->checkMaxLength(0), tAssertException);
    plain->checkMaxLength(3);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Keys that end the input, each answered to the server with its name: Control keys (function keys
// whole), Control+Insert copying the selection, Left and Right at the edges, the page keys,
// autonext with and without a picture, a click on another field and a double click, a paste that
// overflows an autonext field into the next field to take the focus.
TEST(FourGLForms, KeysThatEndTheInputAreAnsweredWithTheirNames) {
    // Each step is the server's ZR_4GLWAITSUBMIT on a field, answered by what the user does there.
    struct Step {
        const char* what;
        uint16_t field;
        std::function<void(t4JSInputText*, FourGLClient&)> act;
        std::string value, key, lastKey;
        int64_t focused;
        std::string other = "";
    };
    const std::vector<Step> steps = {
        {"Control+W", kPlain,
         [](t4JSInputText* t, FourGLClient&) { QTest::keyClick(t, Qt::Key_W, Qt::ControlModifier); }, "",
         "CONTROL-W", "CONTROL-W", kPlain, "NC"},
        {"Control+F12 keeps the whole function key", kPlain,
         [](t4JSInputText* t, FourGLClient&) { QTest::keyClick(t, Qt::Key_F12, Qt::ControlModifier); }, "",
         "CONTROL-F12", "CONTROL-F12", kPlain, "NC"},
        {"Control+Insert copies", kPlain,
         [](t4JSInputText* t, FourGLClient&) {
             QTest::keyClicks(t, "copiado");
             t->selectAll();
             QTest::keyClick(t, Qt::Key_Insert, Qt::ControlModifier);
             EXPECT_EQ(QApplication::clipboard()->text(), "copiado");
         },
         // QTest presses Control first: a key without text, so no last key.
         "copiado", "CONTROL-In", "CONTROL-In", kPlain},
        {"Left at the start", kDown,
         [](t4JSInputText* t, FourGLClient&) {
             t->setCursorPosition(0);
             QTest::keyClick(t, Qt::Key_Left);
         },
         "", "LEFT", "LEFT", kDown, "NC"},
        {"Right at the end", kDown,
         [](t4JSInputText* t, FourGLClient&) {
             QTest::keyClicks(t, "ab");
             QTest::keyClick(t, Qt::Key_Right);
         },
         "ab", "RIGHT", "b", kDown},
        {"Page Down", kDown, [](t4JSInputText* t, FourGLClient&) { QTest::keyClick(t, Qt::Key_PageDown); },
         "ab", "NEXTPAGE", "NEXTPAGE", kDown, "NC"},
        {"Page Up", kDown, [](t4JSInputText* t, FourGLClient&) { QTest::keyClick(t, Qt::Key_PageUp); }, "ab",
         "PREVPAGE", "PREVPAGE", kDown, "NC"},
        {"autonext without picture", kAuto,
         [](t4JSInputText* t, FourGLClient&) { QTest::keyClicks(t, "abc"); }, "abc", "RETURN_F", "c", kAuto},
        {"autonext with a picture, at its last position", kAutoPic,
         [](t4JSInputText* t, FourGLClient&) {
             QTest::keyClicks(t, "12");
             EXPECT_EQ(t->text(), "12 ") << "not yet at the last position";
             QTest::keyClick(t, Qt::Key_3);
         },
         "123", "RETURN_F", "3", kAutoPic},
        {"click on another field", kPlain,
         [](t4JSInputText*, FourGLClient& c) {
             t4JSInputText* other = textField(c, kNext);
             other->beginInput();
             QSignalSpy clicked(other, &t4JSInputText::clicked);
             QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(3, 3));
             EXPECT_EQ(clicked.count(), 1);
             EXPECT_EQ(c.current()->findWindow(kWin)->currentField(), other);
         },
         "copiado", "CLICK", "CLICK", kNext, "NC"},
        {"a toolbar button while a field waits: the last key is its key name", kPlain,
         [](t4JSInputText*, FourGLClient& c) {
             t4JSAction* include = c.current()->topManager()->findByName("incluir");
             ASSERT_TRUE(include && include->button());
             include->button()->click();
         },
         "copiado", "INCLUIR", "INCLUIR", kPlain, "NC"},
        {"double click", kNext,
         [](t4JSInputText* t, FourGLClient&) { QTest::mouseDClick(t, Qt::LeftButton, {}, QPoint(3, 3)); }, "",
         "DBLCLICK", "DBLCLICK", kNext, "NC"},
        {"paste beyond an autonext field", kPaste,
         [](t4JSInputText* t, FourGLClient&) {
             QApplication::clipboard()->setText("0123456789abcdefghijklmno");
             t->paste();
         },
         "0123456789", "RETURN_F", "RETURN_F", kPaste},
        {"the rest goes to the next field that takes the focus", kNext,
         [](t4JSInputText* t, FourGLClient&) {
             EXPECT_EQ(t->text(), "abcdefghijklmno");
             EXPECT_FALSE(t->fieldWindow()->hasPendingPaste());
             QTest::keyClick(t, Qt::Key_Return);
         },
         "abcdefghijklmno", "RETURN", "\r", kNext},
        // Return ends the input in a field with a picture as in one without (no visible action
        // holds the key), and is no character of the value
        {"Return in a digits picture", kPic,
         [](t4JSInputText* t, FourGLClient&) {
             QTest::keyClicks(t, "12");
             QTest::keyClick(t, Qt::Key_Return);
         },
         "12/  ", "RETURN", "\r", kPic},
        {"Return in a picture of any characters", kAnyPic,
         [](t4JSInputText* t, FourGLClient&) {
             QTest::keyClicks(t, "ab");
             QTest::keyClick(t, Qt::Key_Return);
             EXPECT_EQ(t->text(), "ab   ");
         },
         "ab   ", "RETURN", "\r", kAnyPic},
    };
    std::vector<std::vector<ts::Message>> more;
    for (const Step& step : steps)
        more.push_back({{step.field, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}});
    std::vector<ts::Message> fields = typingFields();
    fields.push_back(registerKey(kMain, "incluir"));
    Program program(formProgram(fields, more));
    for (uint16_t id = kPic; id <= kAnyPic; ++id)
        program.answering.insert(id);
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    w->submit();
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        t4JSInputText* t = textField(client, step.field);
        ASSERT_TRUE(pumpUntil([&] {
            return program.answerCount() == i + 1 && w->hasPendingRequest() && t->hasFocus();
        })) << step.what;
        EXPECT_TRUE(t->isInInput()) << step.what;
        step.act(t, client);
        ASSERT_TRUE(pumpUntil([&] { return program.answerCount() > i + 1; })) << step.what;
        const Answer a = program.answer(i + 1);
        EXPECT_TRUE(a.exact) << step.what;
        EXPECT_EQ(a.id, step.field) << step.what;
        EXPECT_EQ(a.value, step.value) << step.what;
        EXPECT_EQ(a.key, step.key) << step.what;
        EXPECT_EQ(a.lastKey, step.lastKey) << step.what;
        EXPECT_EQ(a.focused, step.focused) << step.what;
        EXPECT_EQ(a.other, step.other) << step.what;
    }
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A type 'T' field filled by typing opens the window's expanded input with the cursor kept;
// typing goes on there, shortening below the field's width closes it and hands the value back;
// a submit closes it too. The expanded input cannot expand itself.
TEST(FourGLForms, ATypeTFieldFilledByTypingOpensTheExpandedInput) {
    Program program(formProgram(typingFields(), {{wait(kMain)}, {wait(kMain)}}));
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    t4JSWindow* win = w->findWindow(kWin);
    t4JSExpandedInput* expanded = win->expandedInput();
    t4JSInputText* t = textField(client, kLong);
    ASSERT_TRUE(expanded && t);
    EXPECT_TRUE(expanded->isHidden());
    EXPECT_EQ(expanded->pos(), win->cellToPoint(1, win->lines()) + QPoint(3, 7));
    t->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return t->hasFocus(); }));
    QTest::keyClicks(t, "abcd");
    EXPECT_TRUE(expanded->isHidden());
    QTest::keyClick(t, Qt::Key_E);
    ASSERT_TRUE(expanded->isVisible());
    EXPECT_TRUE(t->isExpanded());
    EXPECT_TRUE(t->isReadOnly());
    EXPECT_EQ(t->widget(), expanded);
    EXPECT_EQ(expanded->text(), "abcde");
    EXPECT_EQ(expanded->cursorPosition(), 5) << "the cursor where typing left it";
    EXPECT_EQ(expanded->maxLength(), win->columns() - 2);
    EXPECT_TRUE(pumpUntil([&] { return expanded->hasFocus(); }));
    QTest::keyClicks(expanded, "fg");
    EXPECT_EQ(expanded->text(), "abcdefg");
    QTest::keyClick(expanded, Qt::Key_Backspace);
    QTest::keyClick(expanded, Qt::Key_Backspace);
    EXPECT_TRUE(expanded->isVisible()) << "still as long as the field";
    QTest::keyClick(expanded, Qt::Key_Backspace);
    EXPECT_TRUE(expanded->isHidden());
    EXPECT_FALSE(t->isExpanded());
    EXPECT_EQ(t->value(), "abcd");
    EXPECT_EQ(t->text(), "abcd");
    EXPECT_TRUE(t->isInInput());
    EXPECT_TRUE(pumpUntil([&] { return t->hasFocus(); }));
    EXPECT_EQ(w->lastFocusedField(), t);
    EXPECT_THROW(expanded->setExpanded(true), tAssertException);

    // Full again, then a submit from the expanded input: it closes and the value is answered.
    QTest::keyClicks(t, "e");
    ASSERT_TRUE(expanded->isVisible());
    QTest::keyClicks(expanded, "xyz");
    QTest::keyClick(expanded, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    const Answer a = program.answer(0);
    EXPECT_EQ(a.value, "abcdexyz");
    EXPECT_EQ(a.key, "RETURN");
    EXPECT_TRUE(expanded->isHidden());
    EXPECT_EQ(t->value(), "abcdexyz");
    EXPECT_FALSE(t->isExpanded());

    // A value longer than the field from the server opens it as well.
    ASSERT_NE(client.waiting(kMain), nullptr);
    t->setValueText("um texto mais longo");
    EXPECT_TRUE(expanded->isVisible());
    EXPECT_EQ(expanded->text(), "um texto mais longo");
    w->submit();
    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_TRUE(expanded->isHidden());
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

namespace {

// An image field that keeps what it is given (the image kinds bring their own widgets).
class RecordingImageField : public QLabel, public t4JSInputAbs {
public:
    explicit RecordingImageField(const t4JSFieldArgs& a)
        : QLabel(a.form->window()), t4JSInputAbs(a.form, a.id, a.hook, a.name) {
        setKindWidget(fourgl::KindImage, this);
    }
    void setValueText(const QString& text) override { m_value = text; }
    QWidget* widget() const override { return const_cast<RecordingImageField*>(this); }
    char type() const override { return 'I'; }
    void setType(char) override {}
    void setImage(const QPixmap& pixmap) override {
        image = pixmap;
        ++images;
    }
    void setUpdatesEnabled(bool on) override { t4JSInputAbs::setUpdatesEnabled(on); }
    void setEnabled(bool on) override { QWidget::setEnabled(on); }
    QPixmap image;
    int images = 0;
};

} // namespace

// ZR_SENDBMPBUFFER on a field: the image data decoded; inside another window the "_mdi.png"
// form of a ".bmp" name (without case) comes from the image repository first. A field other than
// a text field answers ZR_4GLGETCURSORPOS with 0.
TEST(FourGLForms, FieldImagesPreferTheirMdiFormWhenEmbedded) {
    const std::string blue = pngBytes(4, 4, Qt::blue).toStdString();
    const std::string red = pngBytes(6, 6, Qt::red).toStdString();
    auto image = [](uint16_t id, const std::string& name, const std::string& data) {
        return ts::Message{id, wire::ZR_SENDBMPBUFFER, {f::String(name), f::Uint(1), f::BinaryBuffer(data)}};
    };
    Program program(
        formProgram({image(1, "logo_mdi.png", red), field(680, 2, 2, 4, "BMP"), field(681, 3, 2, 4, "bmp"),
                     image(680, "foto.BMP", blue), image(681, "logo.Bmp", blue)},
                    {{{680, wire::ZR_4GLGETCURSORPOS, {}}}}));
    program.answering.insert(680);
    program.start();
    FourGLClient client(program.server->port());
    (*client.app)->colorSet().embedded = true;
    register4GLFieldMaker(fourgl::KindImage,
                          [](const t4JSFieldArgs& a) { return new RecordingImageField(a); });
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    auto imageField = [&](uint16_t id) {
        auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
        return hook ? dynamic_cast<RecordingImageField*>(hook->field()) : nullptr;
    };
    RecordingImageField* foto = imageField(680);
    RecordingImageField* logo = imageField(681);
    ASSERT_TRUE(foto && logo);
    EXPECT_EQ(foto->column(), 2) << "the column sent";
    EXPECT_EQ(foto->images, 1);
    EXPECT_EQ(foto->image.size(), QSize(4, 4)) << "no _mdi.png form: the data";
    EXPECT_EQ(logo->image.size(), QSize(6, 6)) << "the _mdi.png form from the repository";
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 2; }));
    const auto pos = ts::decodeFields(program.body(1), ts::parseKinds("Int"));
    EXPECT_EQ(pos.at(0).integer, 0);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Fields on the pages of a tabbed window: each page keeps its fields; a field's wait shows its
// page without pressing the page's folder key; turning back to an earlier page makes its last
// field current before the page's folder key answers; ZR_4GLDISPLAYTO shows the field's page
// quietly too.
TEST(FourGLForms, FieldsOnTabPagesTurnThePagesQuietly) {
    constexpr uint16_t kTabbed = 632;
    auto tab = [](const std::string& title) {
        return ts::Message{
            kTabbed, wire::ZR_4GLSTARTWINDOWTAB, {f::String(title), f::HandleC(0), f::HandleC(0)}};
    };
    Attrs comment;
    comment.comment = "Terceiro campo";
    // Answered messages end their packs: the first step is one pack, so the tabs come second.
    Program program(
        {{create(kMain), registerKey(kMain, "F8"), registerKey(kMain, "F9"), wait(kMain)},
         {{1,
           wire::ZR_4GLCREATEWINDOW,
           {f::Int(1), f::Int(1), f::Int(10), f::Int(60), f::HandleC(kTabbed), f::HandleC(kMain),
            f::Boolean(false), f::Boolean(true)}},
          tab("Um"),
          ts::Message{},
          initForm(kTabbed, "abas"),
          {kTabbed, wire::ZR_4GLDISPLAYFORMLINE, {f::Int(1), f::Int(1), f::String("[um]"), f::HandleC(0)}},
          field(690, 2, 2, 8, "", 1, kTabbed),
          tab("Dois"),
          ts::Message{},
          field(691, 2, 2, 8, "", 1, kTabbed),
          field(692, 3, 2, 8, "", 1, kTabbed),
          perAttr(692, comment),
          {kTabbed, wire::ZR_4GLSETWINMESSAGE, {f::StringList({"Pronto"}), f::HandleC(0)}},
          endForm(kTabbed),
          {692, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}},
         {{691, wire::ZR_4GLDISPLAYTO, {f::String("dois"), f::Char('C'), f::Boolean(false), f::Int(0)}},
          wait(kMain)}});
    program.answering.insert(692);
    program.start();
    FourGLClient client(program.server->port());
    client.session->folderKeys()[1] = QStringLiteral("F8");
    client.session->folderKeys()[2] = QStringLiteral("F9");
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1 && w->hasPendingRequest(); }));
    t4JSWindow* win = w->findWindow(kTabbed);
    ASSERT_TRUE(win && win->tabWidget());
    ASSERT_EQ(win->pages().size(), 2u);
    t4JSInputText *one = textField(client, 690), *two = textField(client, 691),
                  *three = textField(client, 692);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(win->pages()[0]->fields(), std::vector<t4JSInputAbs*>{one});
    EXPECT_EQ(win->pages()[1]->fields(), (std::vector<t4JSInputAbs*>{two, three}));
    EXPECT_EQ(three->parentWidget(), win->pages()[1]);
    ASSERT_EQ(win->pages()[0]->shapes().size(), 1u) << "the form line on the page being built";
    EXPECT_EQ(win->pages()[0]->shapes()[0].text, " um ");
    // The wait on the second page's field shows that page; no folder key was pressed.
    EXPECT_EQ(win->tabWidget()->currentIndex(), 1);
    EXPECT_EQ(win->currentField(), three);
    EXPECT_EQ(program.answerCount(), 1u);
    // The field's comment on its page, at its bottom (the tab bar makes the page shorter than the
    // window), below the page's fields.
    QLineEdit* commentLine = win->commentLine();
    EXPECT_EQ(commentLine->text(), "Terceiro campo");
    EXPECT_EQ(commentLine->parentWidget(), win->pages()[1]);
    EXPECT_TRUE(commentLine->isVisible());
    EXPECT_TRUE(win->pages()[1]->rect().contains(commentLine->geometry()));
    EXPECT_GT(commentLine->y(), three->geometry().bottom());
    // The message (the server never placed its line) on the same page, below its fields and above
    // the comment line, as wide as its text.
    QLineEdit* messageLine = win->messageLine();
    EXPECT_EQ(messageLine->text(), "Pronto");
    EXPECT_EQ(messageLine->parentWidget(), win->pages()[1]);
    EXPECT_TRUE(messageLine->isVisible());
    EXPECT_TRUE(win->pages()[1]->rect().contains(messageLine->geometry()));
    EXPECT_GT(messageLine->y(), three->geometry().bottom());
    EXPECT_LE(messageLine->geometry().bottom(), commentLine->y());
    EXPECT_GE(messageLine->width(), messageLine->fontMetrics().horizontalAdvance("Pronto"));
    EXPECT_LT(messageLine->width(), commentLine->width());

    // Back to the first page: its last field is current, and its folder key answers.
    win->tabWidget()->setCurrentIndex(0);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 2; }));
    const Answer a = program.answer(1);
    EXPECT_EQ(a.id, 692);
    EXPECT_EQ(a.key, "F8");
    EXPECT_EQ(a.focused, 690);
    EXPECT_EQ(win->currentField(), one);
    EXPECT_TRUE(commentLine->isHidden());
    // the message goes along to the page, below its field
    EXPECT_EQ(messageLine->parentWidget(), win->pages()[0]);
    EXPECT_TRUE(messageLine->isVisible());
    EXPECT_FALSE(messageLine->geometry().intersects(one->geometry()));
    EXPECT_TRUE(win->pages()[0]->rect().contains(messageLine->geometry()));

    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_EQ(two->text(), "dois");
    EXPECT_EQ(win->tabWidget()->currentIndex(), 1) << "the displayed field's page";
    pumpFor(50ms);
    EXPECT_EQ(program.answerCount(), 2u) << "no folder key for a page the program shows";
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// ZR_4GLWINMESSAGE names its OK button after the current window's current form.
TEST(FourGLForms, TheStandardBoxIsNamedAfterTheCurrentForm) {
    Program program(formProgram(
        {}, {{{kMain, wire::ZR_4GLWINMESSAGE, {f::String("Info"), f::String("Gravado"), f::String("INFO")}}},
             {wait(kMain)}}));
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    QString okName;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        okName = box->button(QMessageBox::Ok)->objectName();
        box->button(QMessageBox::Ok)->click();
    });
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() >= 2 && client.waiting(kMain); }));
    EXPECT_EQ(okName, "msgboxcliente");
    client.current()->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}
