// The 4GL field kinds and arrays as widgets on the offscreen platform, built by their hooks without
// a session: check-box and radio configurations, values in and out, and the array messages whose
// effect shows only in the widgets (the current row's last field, ids the form does not hold, the
// input array's per-field attributes, a wait before any field is current).
#include "windowstest.h"

#include "lib_base/assertion.h"
#include "lib_base/qtext.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/fields4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/multiline4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/input/eventbuffer.h"
#include "remote/messages/all_messages.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kWindowId = 610;

// A main window with one 4GL window and its form "f"; fields and arrays are made by their hooks.
struct Screen {
    TApplication& application = testApp();
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app;
    std::unique_ptr<t4JSMainWindowHook> mainHook;
    std::unique_ptr<t4JSWindowHook> windowHook;
    std::vector<std::unique_ptr<TObjectHook>> hooks;

    Screen() {
        register4GLHooks();
        app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
        mainHook = std::make_unique<t4JSMainWindowHook>(600, nullptr, nullptr, app.get());
        windowHook =
            std::make_unique<t4JSWindowHook>(kWindowId, mainHook.get(), nullptr, 1, 1, 20, 70, false, false);
        window()->initForm(QStringLiteral("f"));
    }
    ~Screen() {
        while (!hooks.empty())
            hooks.pop_back();
        windowHook.reset();
        mainHook.reset();
    }
    t4JSWindow* window() const { return windowHook->window(); }
    t4JSMainWindow* mainWindow() const { return mainHook->mainWindow(); }
    template <class Field>
    Field* field(uint16_t id, int line, int column, int width, const char* kind, const char* items = "") {
        MESSAGE_ZR_4GLCREATEEDITALIAS create(1);
        create.row = line;
        create.column = column;
        create.newId = id;
        create.parentId = kWindowId;
        create.name = "campo";
        create.width = width;
        create.kind = kind;
        create.items = items;
        create.lines = 1;
        auto* hook = new t4JSInputHook(id, windowHook.get(), nullptr, create);
        hooks.emplace_back(hook);
        return dynamic_cast<Field*>(hook->field());
    }
    template <class Hook> Hook* array(uint16_t id, const std::vector<std::vector<std::string>>& lines) {
        auto* hook = new Hook(id, windowHook.get(), nullptr);
        hooks.emplace_back(hook);
        for (const auto& line : lines) {
            MESSAGE_ZR_4GLARRAYIDSINPUTS ids(id);
            for (const std::string& text : line)
                ids.fieldIds.Add(text.c_str());
            hook->ExecMessage(&ids);
        }
        MESSAGE_ZR_4GLENDARRAYIDSINPUTS end(id);
        hook->ExecMessage(&end);
        return hook;
    }
};

} // namespace

TEST(FourGLFields, CheckBoxConfigurationsGiveValuesAndLabel) {
    struct Case {
        const char* config;
        const char* label;
        const char* checked;
        const char* unchecked;
        bool on;
    };
    const Case cases[] = {
        {"Y N {}", " ", "Y", "N", false},
        {"S N {Aceito}", "Aceito", "S", "N", false},
        {"S N {S}", "S", "S", "N", true},
        {"  S   N  ", " ", "S", "N", false}, // two words: an empty third
        {"S N texto", " ", "S", "N", false}, // a third word without braces: no label
        {"{} N {Com dois}", "Com dois", "", "N", false},
    };
    Screen s;
    uint16_t id = 700;
    for (const Case& c : cases) {
        auto* check = s.field<t4JSInputCheck>(id++, 2, 2, 1, "CHECK", c.config);
        ASSERT_NE(check, nullptr) << c.config;
        EXPECT_EQ(check->text(), c.label) << c.config;
        EXPECT_EQ(check->checkedValue(), c.checked) << c.config;
        EXPECT_EQ(check->uncheckedValue(), c.unchecked) << c.config;
        EXPECT_EQ(check->isChecked(), c.on) << c.config;
        EXPECT_EQ(check->type(), 'H');
        check->setType('N');
        EXPECT_EQ(check->type(), 'H');
    }
    try {
        s.field<t4JSInputCheck>(id++, 2, 2, 1, "CHECK", "SN");
        ADD_FAILURE() << "a configuration without a blank was taken";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "Invalid CONFIG for check input.");
        EXPECT_STREQ(e.file(), "..\\remote\\t4jsinputcheck");
        EXPECT_EQ(e.line(), 80);
    }
}

TEST(FourGLFields, CheckBoxValuesSetTheState) {
    Screen s;
    auto* check = s.field<t4JSInputCheck>(700, 2, 2, 1, "check", "S N {}");
    ASSERT_NE(check, nullptr);
    // Text in, state out: braces are dropped, an unknown value leaves the state, empty unchecks.
    const std::pair<const char*, bool> steps[] = {
        {"{S}", true}, {"X", true}, {"N", false}, {" S ", true}, {"", false}};
    for (const auto& [value, on] : steps) {
        check->setValueText(QString::fromLatin1(value));
        EXPECT_EQ(check->isChecked(), on) << value;
    }
    EXPECT_EQ(check->value(), "");
    // The box follows read-only and input.
    check->setReadOnly(true);
    EXPECT_TRUE(check->isReadOnly());
    check->setEnabled(true);
    EXPECT_FALSE(check->isReadOnly());
    EXPECT_EQ(check->focusPolicy(), Qt::StrongFocus);
    check->setEnabled(false);
    EXPECT_EQ(check->focusPolicy(), Qt::NoFocus);
}

TEST(FourGLFields, RadioConfigurationsMakeItemsAndSelectByValue) {
    struct Case {
        const char* config;
        std::vector<std::pair<const char*, const char*>> items;
    };
    const Case cases[] = {
        {"A {Opcao um} B Dois", {{"A", "Opcao um"}, {"B", "Dois"}}},
        {"1 Um 2 {Dois dois} 3", {{"1", "Um"}, {"2", "Dois dois"}}}, // the unfinished pair is dropped
        {"{a b} {c d}", {{"a b", "c d"}}},
        {"", {}},
    };
    Screen s;
    uint16_t id = 700;
    for (const Case& c : cases) {
        auto* radio = s.field<t4JSInputRadio>(id++, 2, 2, 10, "Radio", c.config);
        ASSERT_TRUE(radio && radio->list()) << c.config;
        const auto items = radio->list()->items();
        ASSERT_EQ(items.size(), c.items.size()) << c.config;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->value(), c.items[i].first) << c.config;
            EXPECT_EQ(items[i]->text(), c.items[i].second) << c.config;
            EXPECT_EQ(items[i]->y(), int(i) * 19);
        }
        EXPECT_EQ(radio->list()->height(), int(items.size()) * 19);
    }
    auto* radio = s.field<t4JSInputRadio>(id++, 2, 2, 10, "RADIO", "A Um B Dois");
    ASSERT_NE(radio, nullptr);
    radio->setValueText(" B ");
    EXPECT_EQ(radio->value(), "B");
    radio->setValueText("b"); // values compare with case
    EXPECT_EQ(radio->value(), "");
    EXPECT_FALSE(radio->list()->item(1)->isChecked());
    radio->setValueText("A");
    EXPECT_EQ(radio->value(), "A");
    // The list's items follow input.
    radio->beginInput();
    EXPECT_TRUE(radio->list()->item(0)->isEnabled());
    EXPECT_EQ(radio->list()->item(1)->focusPolicy(), Qt::StrongFocus);
    radio->endInput();
    EXPECT_FALSE(radio->list()->item(1)->isEnabled());
}

TEST(FourGLFields, ArrayMessagesOnTheirFields) {
    Screen s;
    for (uint16_t i = 0; i < 4; ++i)
        s.field<t4JSInputAbs>(uint16_t(800 + i), 5 + i / 2, 2 + (i % 2) * 10, 8, "");
    // An id the form does not hold is left out of its line.
    auto* display = s.array<t4JSDisplayArrayHook>(900, {{"800", "801"}, {"802", "77", "803"}});
    ASSERT_EQ(display->array()->lines().size(), 2u);
    EXPECT_EQ(display->array()->lines()[1].fields().size(), 2u);
    // The current row's last field is the main window's last focused field.
    MESSAGE_ZR_4GLSETARRAYROW row(900);
    row.row = 1;
    display->ExecMessage(&row);
    EXPECT_EQ(s.mainWindow()->lastFocusedField(), display->array()->lines()[1].fields()[1]);
    // A wait before any field is current: the main window keeps it with no field focused.
    MESSAGE_ZR_4GLWAITSUBMIT wait(900);
    display->ExecMessage(&wait);
    EXPECT_TRUE(s.mainWindow()->hasPendingRequest());
    EXPECT_EQ(s.mainWindow()->focusedId(), 0);
    s.mainWindow()->dropPendingRequest();

    auto* input = s.array<t4JSInputArrayHook>(901, {{"800", "801"}, {"802", "803"}});
    MESSAGE_ZR_4GLINPUT into(901);
    into.value = "ab";
    into.type = 'C';
    into.fieldId = 801;
    input->ExecMessage(&into);
    EXPECT_FALSE(input->inputField()->isReadOnly());
    MESSAGE_ZR_4GLFORMPERATTR attributes(901);
    attributes.noEntry = true;
    attributes.upperCase = true;
    attributes.invisible = true;
    attributes.greyBackground = true;
    attributes.fieldId = 801;
    input->ExecMessage(&attributes);
    t4JSInputAbs* field = input->inputField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->id(), 801);
    EXPECT_TRUE(field->isGreyed());
    EXPECT_FALSE(field->isInInput());
    EXPECT_TRUE(field->isPassword());
    EXPECT_TRUE(field->upshift());
    // Unlike a single field, no-entry leaves the field editable.
    EXPECT_FALSE(field->isReadOnly());
    // The shift flags apply only to character fields.
    MESSAGE_ZR_4GLINPUT numeric(901);
    numeric.value = "12";
    numeric.type = 'N';
    numeric.fieldId = 802;
    input->ExecMessage(&numeric);
    attributes.fieldId = 802;
    input->ExecMessage(&attributes);
    EXPECT_FALSE(input->inputField()->upshift());
    attributes.fieldId = 55;
    try {
        input->ExecMessage(&attributes);
        ADD_FAILURE() << "an unknown field was taken";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "Input n\xC3\xA3o encontrado.");
    }
}

// A field is found by its id, the first made with it, whichever went before: two fields given one
// id, and a third; each freed in turn.
TEST(FourGLFields, FieldsAreFoundByIdAsTheyComeAndGo) {
    Screen s;
    auto* first = s.field<t4JSInputAbs>(700, 2, 2, 8, "");
    auto* second = s.field<t4JSInputAbs>(700, 3, 2, 8, "");
    auto* other = s.field<t4JSInputAbs>(701, 4, 2, 8, "");
    const t4JSInputList& inputs = s.window()->currentForm()->inputs();
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs.findById(700), first);
    EXPECT_EQ(inputs.findById(701), other);
    EXPECT_EQ(inputs.findById(702), nullptr);
    s.hooks.erase(s.hooks.begin());  // the first field's hook
    EXPECT_EQ(inputs.findById(700), second);
    EXPECT_EQ(inputs.size(), 2u);
    s.hooks.erase(s.hooks.begin());
    EXPECT_EQ(inputs.findById(700), nullptr);
    EXPECT_EQ(inputs.findById(701), other);
    EXPECT_EQ(std::vector<t4JSInputAbs*>(inputs.begin(), inputs.end()), std::vector<t4JSInputAbs*>{other});
}

// A text displayed at a place (ZR_4GLDISPLAYFORMLINE) replaces what stood there, as on a character
// screen: the text that starts at its cell goes whole (as a display cell's does); those it covers
// elsewhere on its line keep only their cells beside it, at their own places; it paints last. A box
// or a line drawn again where the same one stands replaces it.
TEST(FourGLFields, TextsDisplayedAtAPlaceReplaceWhatStoodThere) {
    struct Shown {
        int line, column;
        const char* text;
    };
    const struct {
        const char* what;
        std::vector<Shown> displayed, kept;  // kept: in paint order
    } cases[] = {
        {"again at its place", {{2, 1, "record 9"}, {2, 1, "record 10"}}, {{2, 1, "record 10"}}},
        {"shorter at its place", {{2, 1, "abcdef"}, {2, 1, "xy"}}, {{2, 1, "xy"}}},
        {"over two", {{2, 1, "ab"}, {2, 4, "cd"}, {2, 1, "123456"}}, {{2, 1, "123456"}}},
        {"inside another", {{2, 1, "abcdefgh"}, {2, 3, "XY"}}, {{2, 1, "ab"}, {2, 5, "efgh"}, {2, 3, "XY"}}},
        {"over another's end", {{2, 1, "abcd"}, {2, 3, "XYZ"}}, {{2, 1, "ab"}, {2, 3, "XYZ"}}},
        {"over another's start", {{2, 3, "abcd"}, {2, 2, "XY"}}, {{2, 4, "bcd"}, {2, 2, "XY"}}},
        {"beside another", {{2, 1, "ab"}, {2, 3, "cd"}, {3, 1, "ef"}}, {{2, 1, "ab"}, {2, 3, "cd"}, {3, 1, "ef"}}},
        {"empty at a place", {{2, 1, "abc"}, {2, 5, "de"}, {2, 1, ""}}, {{2, 5, "de"}}},
        {"a form line", {{2, 1, "[ab]"}}, {{2, 1, " ab "}}},
    };
    for (const auto& c : cases) {
        Screen s;
        for (const Shown& d : c.displayed) {
            MESSAGE_ZR_4GLDISPLAYFORMLINE line(kWindowId);
            line.row = d.line;
            line.column = d.column;
            line.text = d.text;
            s.windowHook->ExecMessage(&line);
        }
        const std::vector<t4JSDisplayItem> shapes = s.window()->shapes();
        ASSERT_EQ(shapes.size(), c.kept.size()) << c.what;
        const int advance = QFontMetrics(fourGLScheme().font()).averageCharWidth();
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shown& k = c.kept[i];
            EXPECT_EQ(shapes[i].text, QString::fromLatin1(k.text)) << c.what << " " << i;
            EXPECT_EQ(std::pair(shapes[i].line, shapes[i].column), std::pair(k.line, k.column)) << c.what << " " << i;
            // Each part at its own cell, as wide as its characters.
            EXPECT_EQ(shapes[i].x, s.window()->cellToPoint(k.column, k.line).x() + 1) << c.what << " " << i;
            EXPECT_EQ(shapes[i].width, int(std::strlen(k.text)) * advance) << c.what << " " << i;
        }
    }
    Screen s;
    for (int colour = 1; colour <= 3; ++colour) {
        MESSAGE_ZR_4GLDRAWBOX box(kWindowId);
        box.height = 4;
        box.width = 10;
        box.top = 2;
        box.left = 3;
        box.color = colour;
        s.windowHook->ExecMessage(&box);
        MESSAGE_ZR_4GLDRAWLINE line(kWindowId);
        line.column = 2;
        line.row = 8;
        line.length = 12;
        s.windowHook->ExecMessage(&line);
    }
    MESSAGE_ZR_4GLDRAWLINE below(kWindowId);
    below.column = 2;
    below.row = 9;
    below.length = 12;
    s.windowHook->ExecMessage(&below);
    const std::vector<t4JSDisplayItem> shapes = s.window()->shapes();
    // The box and the line as last drawn there, each painting after the other's time before; the
    // line below is another.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].kind, 2);
    EXPECT_EQ(shapes[0].colour, QColor(255, 0, 255)) << "the last box drawn there";
    EXPECT_EQ(shapes[1].kind, 3);
    EXPECT_EQ(shapes[2].kind, 3);
    EXPECT_EQ(shapes[2].y, shapes[1].y + t4JSWindow::kCellHeight);
}

// In prompt mode a check box, a radio item and a multi-line field leave the mouse alone; out of it
// the same clicks act.
TEST(FourGLFields, PromptModeLeavesTheMouseAlone) {
    Screen s;
    auto* check = s.field<t4JSInputCheck>(700, 2, 2, 1, "CHECK", "S N {}");
    auto* radio = s.field<t4JSInputRadio>(701, 4, 2, 10, "RADIO", "A Um B Dois");
    ASSERT_TRUE(check && radio);
    check->beginInput();
    radio->beginInput();
    s.window()->show();
    t4JSMainWindow* mw = s.mainWindow();
    t4JSInputRadioItem* second = radio->list()->item(1);
    for (bool prompt : {true, false}) {
        mw->setPromptMode(prompt);
        mw->setFocusedID(700);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(check->isChecked(), !prompt) << prompt;
        mw->setFocusedID(701);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(second->isChecked(), !prompt) << prompt;
        EXPECT_EQ(radio->value(), prompt ? "" : "B");
    }
}

// The multi-line field: Return submits like Tab; focus selects all; a click while another field
// has the focus asks for the focus with "CLICK"; the cursor position answered is column x line.
TEST(FourGLFields, MultiLineFieldSubmitsAndTakesTheFocus) {
    Screen s;
    MESSAGE_ZR_4GLCREATEEDITALIAS create(1);
    create.row = 2;
    create.column = 2;
    create.newId = 705;
    create.parentId = kWindowId;
    create.name = "obs";
    create.width = 10;
    create.lines = 3;
    auto* hook = new t4JSInputHook(705, s.windowHook.get(), nullptr, create);
    s.hooks.emplace_back(hook);
    auto* multi = dynamic_cast<t4JSMultiLineInputText*>(hook->field());
    ASSERT_NE(multi, nullptr);
    multi->beginInput();
    s.window()->show();
    t4JSMainWindow* mw = s.mainWindow();
    MESSAGE_ZR_4GLWAITSUBMIT wait(705);
    mw->waitSubmit(&wait);
    mw->setFocusedID(700);
    multi->setValueText("um\ndois");
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(mw->hasPendingRequest());
    EXPECT_TRUE(wait.submitted);
    EXPECT_EQ(toQString(wait.key), "CLICK");
    EXPECT_EQ(toQString(wait.lastKey), "CLICK");
    EXPECT_EQ(wait.focusedId, 705);
    EXPECT_EQ(s.window()->currentField(), multi);

    // The server's own wait: the field's value is the answer's until the user changes it.
    MESSAGE_ZR_4GLWAITSUBMIT next(705);
    hook->ExecMessage(&next);
    ASSERT_TRUE(mw->hasPendingRequest());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(multi, &in);
    EXPECT_EQ(multi->textCursor().selectedText().size(), 7);
    QTest::keyClick(multi, Qt::Key_Return);
    EXPECT_TRUE(next.submitted);
    EXPECT_EQ(toQString(next.value), "um\ndois");

    QTextCursor cursor = multi->textCursor();
    cursor.setPosition(7);
    multi->setTextCursor(cursor);
    EXPECT_EQ(multi->cursorProduct(), 4 * 2);
}

// Text an input method commits (a dead-key accent) is typed as keys are, through the field's shift
// and picture; composed text is only shown; Return ends the input in a field with a picture as in
// one without, and is no character of the value.
TEST(FourGLFields, InputMethodTextIsTypedAndReturnEndsEveryPicture) {
    struct Case {
        const char* what;
        const char* picture;
        bool upshift;
        QString typed;  // key by key, "|" a composed then committed character
        const char* value;  // cp1252
    };
    const Case cases[] = {
        {"X picture", "XXXXX", false, QString::fromLatin1("a\xE7|\xE3o"), "a\xE7\xE3o "},
        {"digits picture", "##/##", false, QStringLiteral("12|3"), "12/3 "},
        {"upshift, no picture", "", true, QString::fromLatin1("jo|\xE3o"), "JO\xC3O"},
    };
    uint16_t id = 720;
    for (const Case& c : cases) {
        Screen s;
        auto* t = s.field<t4JSInputText>(id, 1, 2, 5, "");
        ASSERT_NE(t, nullptr) << c.what;
        t->setPicture(QString::fromLatin1(c.picture));
        t->setUpshift(c.upshift);
        t->beginInput();
        s.window()->show();
        t4JSMainWindow* mw = s.mainWindow();
        MESSAGE_ZR_4GLWAITSUBMIT wait(id);
        mw->waitSubmit(&wait);
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            if (c.typed[i] != u'|') {
                // a key with its character (QTest's own typing knows only ASCII)
                const int key = c.typed[i].toUpper().unicode();
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c.typed[i]));
                QApplication::sendEvent(t, &press);
                continue;
            }
            const QString before = t->text();
            QInputMethodEvent composing(QStringLiteral("~"), {});
            QApplication::sendEvent(t, &composing);
            EXPECT_EQ(t->text(), before) << c.what;
            QInputMethodEvent committed;
            committed.setCommitString(QString(c.typed[++i]));
            QApplication::sendEvent(t, &committed);
        }
        EXPECT_EQ(std::string(fromQString(mw->value()).c_str()), std::string(c.value)) << c.what;
        QTest::keyClick(t, Qt::Key_Return);
        EXPECT_TRUE(wait.submitted) << c.what;
        EXPECT_EQ(std::string(wait.value.c_str()), std::string(c.value)) << c.what;
        EXPECT_EQ(toQString(wait.key), "RETURN") << c.what;
        ++id;
    }
    // keypad Enter in a picture field ends the input too
    Screen s;
    auto* t = s.field<t4JSInputText>(id, 1, 2, 5, "");
    t->setPicture(QStringLiteral("##/##"));
    t->beginInput();
    s.window()->show();
    MESSAGE_ZR_4GLWAITSUBMIT wait(id);
    s.mainWindow()->waitSubmit(&wait);
    QTest::keyClicks(t, QStringLiteral("1"));
    QTest::keyClick(t, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(wait.submitted);
    EXPECT_EQ(std::string(wait.value.c_str()), "1 /  ");
    // Tab ends the input as well, instead of moving the focus behind the server's back
    MESSAGE_ZR_4GLWAITSUBMIT tabbed(id);
    s.mainWindow()->waitSubmit(&tabbed);
    QTest::keyClick(t, Qt::Key_Tab);
    EXPECT_TRUE(tabbed.submitted);
    EXPECT_EQ(toQString(tabbed.key), "RETURN");
    EXPECT_EQ(toQString(tabbed.lastKey), "\t");
}

// Keys over a selection of a text field, in a form or on an array's line: a key typed over the
// selection takes its place and the rest follows, in either typing mode (the keys typed on go in
// its place too); BackSpace and Delete take it away; in a picture field BackSpace empties the
// selected positions and leaves the character before them.
TEST(FourGLFields, KeysOverASelectionEditAsInAnEditor) {
    struct Case {
        const char* what;
        const char* picture;
        bool array;
        bool overwrite;
        const char* value;
        int start, length;  // the selection
        const char* keys;   // typed; "\b" BackSpace, "\x7f" Delete
        const char* result;
    };
    const Case cases[] = {
        {"a word, insert mode", "", false, false, "MARIA JOSE", 0, 5, "ana", "ana JOSE"},
        {"a word, overwrite mode", "", false, true, "MARIA JOSE", 0, 5, "ana", "ana JOSE"},
        {"part of a word, overwrite mode", "", false, true, "MARIA JOSE", 0, 4, "zz", "zzA JOSE"},
        {"array line, insert mode", "", true, false, "MARIA JOSE", 0, 5, "ana", "ana JOSE"},
        {"array line, overwrite mode", "", true, true, "MARIA JOSE", 0, 5, "ana", "ana JOSE"},
        {"array line, the whole value", "", true, false, "MARIA JOSE", 0, 10, "pedro", "pedro"},
        {"array line, BackSpace", "", true, false, "MARIA JOSE", 0, 5, "\b", " JOSE"},
        {"array line, Delete", "", true, false, "MARIA JOSE", 5, 5, "\x7f", "MARIA"},
        {"picture, BackSpace over the last part", "##/##", false, false, "12/34", 3, 2, "\b", "12/  "},
        {"picture, BackSpace over the first part", "##/##", false, false, "12/34", 0, 2, "\b5", "5 /34"},
    };
    uint16_t id = 740;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        auto* t = s.field<t4JSInputText>(id++, 1, 2, 20, "");
        ASSERT_NE(t, nullptr);
        t->setMaxLength(c.picture[0] ? int(std::strlen(c.picture)) : 20);
        t->setPicture(QString::fromLatin1(c.picture));
        t->beginInput();
        t->setArrayField(c.array);
        t->setValueText(QString::fromLatin1(c.value));
        s.window()->show();
        if (c.overwrite) QTest::keyClick(t, Qt::Key_Insert);
        t->setSelection(c.start, c.length);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\b') QTest::keyClick(t, Qt::Key_Backspace);
            else if (*k == '\x7f') QTest::keyClick(t, Qt::Key_Delete);
            else QTest::keyClicks(t, QString(QLatin1Char(*k)));
        }
        EXPECT_EQ(t->text().toStdString(), c.result);
        EXPECT_EQ(t->value().toStdString(), c.result);
    }
    // Return on an array line whose value is selected (as the input begins) ends the input.
    Screen s;
    auto* t = s.field<t4JSInputText>(id, 1, 2, 20, "");
    t->setMaxLength(20);
    t->beginInput();
    t->setArrayField(true);
    s.window()->show();
    MESSAGE_ZR_4GLWAITSUBMIT wait(id);
    s.mainWindow()->waitSubmit(&wait);
    t->setValueText(QStringLiteral("MARIA JOSE"));
    t->selectAll();
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_TRUE(wait.submitted);
    EXPECT_EQ(std::string(wait.value.c_str()), "MARIA JOSE");
}
