// The edit field on the offscreen platform: the key tables of each value type, the session-wide
// insert mode, moving on from a full picture, the clipboard and the context menu, the
// placeholder, the side button and the width fitting, the accessibility interface and the
// field's full 512-character value.
#include "fieldtest.h"

#include "remote/entry/accessibleget.h"
#include "tests/support/shownvalue.h"

#include <QAccessible>
#include <QClipboard>
#include <QMenu>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>

namespace {

// One step of typing: text typed key by key, or one key with its modifiers.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
using Step = std::variant<const char*, Key>;

void play(TGet* f, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (auto* text = std::get_if<const char*>(&s)) QTest::keyClicks(f, QString::fromLatin1(*text));
        else QTest::keyClick(f, std::get<Key>(s).key, std::get<Key>(s).mods);
    }
}

std::string committed(TGet* f) {
    f->commitEdit();
    TValue& v = *f->value();
    switch (v.type()) {
    case 'C': return v.asString() ? v.asString() : "";
    case 'N': return std::to_string(v.asNumeric());
    case 'D': {
        int y = 0, m = 0, d = 0;
        decodeDate(v.asDate(), y, m, d);
        return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
    }
    case 'L': return v.asBoolean() ? "T" : "F";
    default: return "?";
    }
}

struct KeyCase {
    const char* name;
    char type;
    const char* picture;
    const char* initial;  // text, number, "y-m-d" or "T"/"F"
    bool insert;          // the session's insert mode
    std::vector<Step> steps;
    const char* shown;    // the text shown afterwards (while focused)
    const char* value;    // the committed value
    bool modified;
    const char* dateFormat = "mm/dd/yy";  // the session's
    bool century = true;
};

TGet* addTyped(FieldForm& form, const KeyCase& c) {
    switch (c.type) {
    case 'C': return form.text(c.picture, c.initial);
    case 'N': return form.number(c.picture, std::atof(c.initial));
    case 'D': {
        int y = 0, m = 0, d = 0;
        std::sscanf(c.initial, "%d-%d-%d", &y, &m, &d);
        return form.add(c.picture, [&](TValue& v) { v.setDate(encodeDate(y, m, d)); });
    }
    default: return form.add(c.picture, [&](TValue& v) { v.setBoolean(c.initial[0] == 'T'); });
    }
}

const Key kHome{Qt::Key_Home}, kEnd{Qt::Key_End}, kRight{Qt::Key_Right};
const Key kBack{Qt::Key_Backspace}, kDel{Qt::Key_Delete}, kEsc{Qt::Key_Escape};
const Key kShiftEnd{Qt::Key_End, Qt::ShiftModifier};
const Key kShiftRight{Qt::Key_Right, Qt::ShiftModifier};

const KeyCase kKeyCases[] = {
    // character: the picture transforms and refuses, the modes decide how a key lands
    {"CharUpperOverwrite", 'C', "@! XXXXX", "", false, {"ab"}, "AB   ", "AB   ", true},
    {"CharInsertPushesOn", 'C', "XXXXX", "abc", true, {kHome, "x"}, "xabc ", "xabc ", true},
    {"CharOverwrite", 'C', "XXXXX", "abc", false, {kHome, "x"}, "xbc  ", "xbc  ", true},
    {"CharDigitsOnlyRefuseLetters", 'C', "999", "", false, {"a1b2"}, "12 ", "12 ", true},
    {"CharBackspaceSelection", 'C', "XXXXX", "abcde", false, {kBack}, "     ", "     ", true},
    {"CharDeleteAtCursor", 'C', "XXXXX", "abcde", false, {kHome, kDel}, "bcde ", "bcde ", true},
    {"CharDeleteSelectionPart", 'C', "XXXXX", "abcde", false, {kHome, kRight, kShiftEnd, kDel}, "a    ", "a    ", true},
    {"CharEscapeRestores", 'C', "XXXXX", "abcde", false, {kHome, "zz", kEsc}, "abcde", "abcde", false},
    {"CharEndAfterLastNonBlank", 'C', "XXXXX", "ab", false, {kHome, kEnd, "c"}, "abc  ", "abc  ", true},
    // number: digits enter from the right of the integer part, other keys are refused
    {"NumberInserted", 'N', "999.99", "0", true, {"12"}, " 12.00", "12.000000", true},
    {"NumberOverwritten", 'N', "999.99", "0", false, {"12"}, " 12.00", "12.000000", true},
    // the whole text selected (as the focus leaves it) is replaced, decimals included
    {"NumberTypedOverSelection", 'N', "999.99", "7.5", true, {"42"}, " 42.00", "42.000000", true},
    {"NumberRefusesLetters", 'N', "999.99", "0", false, {"a"}, "  0.00", "0.000000", true},
    {"NumberEscapeRestores", 'N', "999.99", "7.5", false, {"3", kEsc}, "  7.50", "7.500000", false},
    // date: the session's format ("mm/dd/yy", the century shown)
    {"DateTyped", 'D', "", "2024-3-15", false, {kHome, "12312024"}, "12/31/2024", "2024-12-31", true},
    {"DateEscapeRestores", 'D', "", "2024-3-15", false, {kHome, "12", kEsc}, "03/15/2024", "2024-3-15", false},
    // logical: T/F (Y/N/S too), anything else refused
    {"LogicalNo", 'L', "", "T", false, {kHome, "n"}, "F", "F", true},
    {"LogicalRefused", 'L', "", "F", false, {kHome, "x"}, "F", "F", true},
    {"LogicalYes", 'L', "", "F", false, {kHome, "s"}, "T", "T", true},
    {"LogicalInsertMode", 'L', "", "F", true, {kHome, "s"}, "T", "T", true},
    // typed over the whole text the focus selected: the value typed, in both typing modes (a
    // field the keys fill has moved on and shows its display text)
    {"DateOverSelection", 'D', "", "2024-1-1", false, {"12312025"}, "12/31/2025", "2025-12-31", true},
    {"DateOverSelectionInsert", 'D', "", "2024-1-1", true, {"12312025"}, "12/31/2025", "2025-12-31", true},
    {"DateDayFirstOverSelection", 'D', "", "2024-1-1", false, {"25122024"}, "25/12/2024", "2024-12-25", true, "dd/mm/yy"},
    {"DateCenturyOffOverSelection", 'D', "", "2024-1-1", false, {"311299"}, "31/12/99", "1999-12-31", true, "dd/mm/yy", false},
    {"DateShortYearShownAsCommitted", 'D', "", "2024-1-1", false, {"311299", Key{Qt::Key_Tab}}, "31/12/1999", "1999-12-31", true, "dd/mm/yy"},
    {"DateLetterKeepsTheDate", 'D', "", "2024-1-1", false, {"x"}, "01/01/2024", "2024-1-1", true, "dd/mm/yy"},
    {"AmountOverSelection", 'N', "@E 999,999.99", "1234.5", false, {"98765,43"}, " 98.765,43", "98765.430000", true},
    {"AmountOverSelectionInsert", 'N', "@E 999,999.99", "1234.5", true, {"98765,43"}, " 98.765,43", "98765.430000", true},
    {"NegativeAmountOverSelection", 'N', "@E 999,999.99", "1234.5", false, {"-1234,5"}, " -1.234,50", "-1234.500000", true},
    {"NegativeCentsOverSelection", 'N', "@E 999,999.99", "1234.5", false, {"-0,5"}, "     -0,50", "-0.500000", true},
    {"AmountOverANegative", 'N', "999,999.99", "-12.5", false, {"5"}, "      5.00", "5.000000", true},
    {"AmountRefusesADigitTooMany", 'N', "@E 999,999.99", "1234.5", false, {"1234567"}, "123.456,00", "123456.000000", true},
    {"AmountLetterKeepsTheAmount", 'N', "@E 999,999.99", "1234.5", false, {"a"}, "  1.234,50", "1234.500000", true},
    {"YesNoOverSelection", 'L', "Y", "T", false, {"n"}, "N", "F", true},
    {"YesNoWrongKeyKeepsTheValue", 'L', "Y", "T", false, {"x"}, "Y", "T", true},
    {"CharOverSelection", 'C', "@! XXXXXXXX", "abcdefgh", false, {"xyz"}, "XYZ     ", "XYZ     ", true},
    // part of the value selected with the keys (Home, Shift+Right), or the cursor placed inside
    {"NameWordTyped", 'C', "@! XXXXXXXXXXXX", "MARIA JOSE", false,
     {kHome, kShiftRight, kShiftRight, kShiftRight, kShiftRight, kShiftRight, "ana"}, "ANA JOSE    ", "ANA JOSE    ", true},
    {"NameWordTypedInsert", 'C', "@! XXXXXXXXXXXX", "MARIA JOSE", true,
     {kHome, kShiftRight, kShiftRight, kShiftRight, kShiftRight, kShiftRight, "ana"}, "ANA JOSE    ", "ANA JOSE    ", true},
    {"NamePartTyped", 'C', "@! XXXXXXXXXXXX", "MARIA JOSE", false,
     {kHome, kShiftRight, kShiftRight, kShiftRight, kShiftRight, "zz"}, "ZZA JOSE    ", "ZZA JOSE    ", true},
    {"NameCursorInsert", 'C', "@! XXXXXXXXXXXX", "MARIA JOSE", true,
     {kHome, kRight, kRight, kRight, kRight, kRight, "x"}, "MARIAX JOSE ", "MARIAX JOSE ", true},
    {"DateMonthTyped", 'D', "", "2024-1-1", false, {kHome, kRight, kRight, kRight, kShiftRight, kShiftRight, "12"},
     "01/12/2024", "2024-12-1", true, "dd/mm/yy"},
    {"DateDayTyped", 'D', "", "2024-1-1", true, {kHome, kShiftRight, kShiftRight, "31"}, "31/01/2024", "2024-1-31", true,
     "dd/mm/yy"},
    {"DateDayAndMonthTyped", 'D', "", "2024-1-1", false,
     {kHome, kShiftRight, kShiftRight, kShiftRight, kShiftRight, kShiftRight, "3112"}, "31/12/2024", "2024-12-31", true,
     "dd/mm/yy"},
    {"DateInsertModeTypesInPlace", 'D', "", "2024-1-1", true, {kHome, "05"}, "05/01/2024", "2024-1-5", true, "dd/mm/yy"},
    {"DateMonthErased", 'D', "", "2024-1-1", false, {kHome, kRight, kRight, kRight, kShiftRight, kShiftRight, kBack, "07"},
     "01/07/2024", "2024-7-1", true, "dd/mm/yy"},
    {"AmountBackSpaceThenAmount", 'N', "@E 999,999.99", "1234.5", false, {kBack, "98765,43"}, " 98.765,43",
     "98765.430000", true},
    {"AmountBackSpaceThenWhole", 'N', "@E 999,999.99", "1234.5", false, {kBack, "123"}, "    123,00", "123.000000", true},
    {"AmountGroupTypedOver", 'N', "@E 999,999.99", "1234.5", false,
     {kHome, kRight, kRight, kRight, kRight, kShiftRight, kShiftRight, kShiftRight, "567"}, "  1.567,50",
     "1567.500000", true},
    {"AmountCursorAtThePoint", 'N', "@E 999,999.99", "9.87", false,
     {kHome, kRight, kRight, kRight, kRight, kRight, kRight, kRight, "1234,5"}, " 91.234,57", "91234.570000", true},
    {"AmountCursorAtTheStart", 'N', "@E 999,999.99", "9.87", true, {kHome, "1234,5"}, " 12.349,57", "12349.570000", true},
    {"AmountCursorAtTheStartOverwrite", 'N', "@E 999,999.99", "9.87", false, {kHome, "1234,5"}, "  1.234,57",
     "1234.570000", true},
    {"AmountDigitsErased", 'N', "@E 999,999.99", "1234.5", false,
     {kHome, kRight, kRight, kRight, kRight, kShiftRight, kShiftRight, kShiftRight, kDel}, "      1,50", "1.500000", true},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, TypedThroughThePicture) {
    const KeyCase& c = GetParam();
    FieldForm form;
    form.settings.flags = (c.century ? TDateSettings::Century : 0) | (c.insert ? TDateSettings::InsertMode : 0);
    form.settings.dateFormat = QString::fromLatin1(c.dateFormat);
    TGet* f = addTyped(form, c);
    TGet* next = form.text("XXXXX", "");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    play(f, c.steps);
    EXPECT_EQ(f->text().toStdString(), c.shown);
    EXPECT_EQ(f->isModified(), c.modified);
    EXPECT_EQ(committed(f), c.value);
    // What the field shows is what it holds for the server (the session's epoch 1900 is the pivot).
    const TValue& v = *f->value();
    std::string held;
    switch (v.type()) {
    case 'C': held = shownvalue::rtrim(v.asString() ? v.asString() : ""); break;
    case 'N': held = shownvalue::number(v.asNumeric()); break;
    case 'L': held = v.asBoolean() ? "T" : "F"; break;
    default: {
        int y = 0, m = 0, d = 0;
        held = v.asDate() > 0 && decodeDate(v.asDate(), y, m, d) ? shownvalue::date(y, m, d) : "empty";
    }
    }
    EXPECT_EQ(shownvalue::read(c.type, c.picture, f->text().toStdString(), c.dateFormat, c.century, 1900), held);
    (void)next;
}

INSTANTIATE_TEST_SUITE_P(Field, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Field, FocusKeysMoveAlongTheForm) {
    FieldForm form;
    TGet* a = form.text("XXX", "a");
    TGet* b = form.text("XXX", "b");
    ASSERT_TRUE(form.show());
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}) {
        ASSERT_TRUE(form.focus(a));
        QTest::keyClick(a, k);
        EXPECT_TRUE(waitFor([&] { return b->hasFocus(); })) << k;
    }
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return a->hasFocus(); }));
}

// (With an assistive technology active the field stays: tested on the xcb platform, whose
// accessibility can be switched on, in test_remote_entry_xvfb.)
TEST(Field, FullPictureMovesOn) {
    FieldForm form;
    TGet* a = form.text("@! XX", "");
    TGet* b = form.text("XX", "");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(a));
    QTest::keyClicks(a, QStringLiteral("ab"));
    EXPECT_TRUE(waitFor([&] { return b->hasFocus(); }));
    EXPECT_EQ(a->text(), QStringLiteral("AB"));
}

TEST(Field, InsertKeySwitchesEveryFieldOfTheSession) {
    FieldForm form;
    TGet* a = form.text("XXXX", "ab");
    TGet* b = form.text("XXXX", "cd");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(a));
    QTest::keyClick(a, Qt::Key_Insert);
    EXPECT_TRUE(form.settings.flags & TDateSettings::InsertMode);
    ASSERT_TRUE(form.focus(b));
    QTest::keyClick(b, Qt::Key_Home);
    QTest::keyClicks(b, QStringLiteral("x"));
    EXPECT_EQ(b->text(), QStringLiteral("xcd "));
    QTest::keyClick(b, Qt::Key_Insert);
    EXPECT_FALSE(form.settings.flags & TDateSettings::InsertMode);
    QTest::keyClick(b, Qt::Key_Home);
    QTest::keyClicks(b, QStringLiteral("y"));
    EXPECT_EQ(b->text(), QStringLiteral("ycd "));
}

TEST(Field, StarPasswordShowsStarsAndEscapeKeepsTheTyping) {
    FieldForm form;
    TGet* f = form.add("", [](TValue& v) { v.setString("abc   "); }, false);
    f->setPasswordChar('*');
    f->loadValue();
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    EXPECT_EQ(f->text().left(3), QStringLiteral("***"));
    EXPECT_FALSE(f->text().contains(QLatin1Char('a')));
    QTest::keyClick(f, Qt::Key_End);
    QTest::keyClicks(f, QStringLiteral("d"));
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(committed(f), "abcd  ");
}

TEST(Field, ReadOnlyFieldTakesNoKeysButCopies) {
    FieldForm form;
    TGet* f = form.text("XXXX", "abcd");
    f->setReadOnly(true);
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    QTest::keyClicks(f, QStringLiteral("zz"));
    QTest::keyClick(f, Qt::Key_Delete);
    EXPECT_EQ(committed(f), "abcd");
    f->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abcd"));
}

// ---- clipboard and context menu ----

TEST(Field, PasteGoesThroughThePicture) {
    FieldForm form;
    form.settings.flags = TDateSettings::InsertMode;
    TGet* n = form.number("9999.99", 0);
    TGet* c = form.text("XXXXXXXX", "");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(n));
    QApplication::clipboard()->setText(QStringLiteral("  1,234.5 "));
    QTest::keyClick(n, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(n->isModified());
    EXPECT_EQ(committed(n), "1234.500000");
    // an empty number pastes nothing
    QApplication::clipboard()->setText(QStringLiteral("   "));
    n->paste();
    EXPECT_EQ(committed(n), "1234.500000");

    ASSERT_TRUE(form.focus(c));
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    QTest::keyClick(c, Qt::Key_Home);
    QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(committed(c), "a  b    ");
    // Ctrl+V with Shift or Alt held does nothing
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    QTest::keyClick(c, Qt::Key_Home);
    QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(committed(c), "a  b    ");
}

// Pastes and keys go into the cells in the session's code page (cp1252 here: the euro is 0x80).
TEST(Field, EuroThroughTheSessionCodePage) {
    FieldForm form;
    TGet* f = form.text("XXXX", "");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    QApplication::clipboard()->setText(QString::fromUtf8("5\u20AC"));
    QTest::keyClick(f, Qt::Key_Home);
    f->paste();
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u20AC"));
    QApplication::sendEvent(f, &euro);
    EXPECT_EQ(committed(f), "5\x80\x80 ");
    EXPECT_EQ(f->text(), QString::fromUtf8("5\u20AC\u20AC "));
}

TEST(Field, CutSlotAndKeysAndTheirModifiedMark) {
    FieldForm form;
    TGet* f = form.text("XXXX", "abcd");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    f->setSelection(1, 2);
    f->cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc"));
    EXPECT_EQ(f->text(), QStringLiteral("ad  "));
    EXPECT_FALSE(f->isModified());  // the slot alone does not mark
    f->setSelection(0, 1);
    QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a"));
    EXPECT_TRUE(f->isModified());
    EXPECT_EQ(committed(f), "d   ");
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0) == text) return a;
    return nullptr;
}

struct MenuCase {
    const char* name;
    bool readOnly;
    bool select;
    bool clipboardText;
    const char* value;
    bool cut, copy, paste, clear, selectAll;
};

const MenuCase kMenuCases[] = {
    {"EditableSelected", false, true, true, "abcd", true, true, true, true, true},
    {"EditableNothingSelected", false, false, true, "abcd", false, false, true, false, true},
    {"EditableEmptyClipboard", false, true, false, "abcd", true, true, false, true, true},
    {"ReadOnlySelected", true, true, true, "abcd", false, true, false, false, true},
    {"BlankField", false, true, true, "", true, true, true, false, false},
};

class ContextMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenu, EnabledStates) {
    const MenuCase& c = GetParam();
    FieldForm form;
    TGet* f = form.text("XXXX", c.value);
    f->setReadOnly(c.readOnly);
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    if (c.select) f->setSelection(0, 4);
    else f->deselect();
    if (c.clipboardText) QApplication::clipboard()->setText(QStringLiteral("x"));
    else QApplication::clipboard()->clear();
    std::unique_ptr<QMenu> menu(f->buildContextMenu());
    const QStringList order{QStringLiteral("Undo"), QStringLiteral("Redo"), QString(), QStringLiteral("Cut"),
                            QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Clear"), QString(),
                            QStringLiteral("Select All")};
    ASSERT_EQ(menu->actions().size(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(menu->actions()[i]->text().section(QLatin1Char('\t'), 0, 0), order[i]);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Cut"))->text(), QStringLiteral("Cut\tCtrl+X"));
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Cut"))->isEnabled(), c.cut);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Copy"))->isEnabled(), c.copy);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Paste"))->isEnabled(), c.paste);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Clear"))->isEnabled(), c.clear);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Select All"))->isEnabled(), c.selectAll);
}

INSTANTIATE_TEST_SUITE_P(Field, ContextMenu, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Field, MenuCutAndClearMarkTheFieldModified) {
    FieldForm form;
    TGet* f = form.text("XXXX", "abcd");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    for (const char* name : {"Cut", "Clear"}) {
        f->loadValue();
        f->setSelection(0, 4);
        ASSERT_FALSE(f->isModified());
        std::unique_ptr<QMenu> menu(f->buildContextMenu());
        entry(menu.get(), QString::fromLatin1(name))->trigger();
        EXPECT_TRUE(f->isModified()) << name;
        EXPECT_EQ(committed(f), "    ") << name;
        *f->value() = TValue();
        f->value()->setString("abcd");
    }
}

TEST(Field, PlaceholderIsNeverTextNorValue) {
    FieldForm form;
    TGet* other = form.text("XX", "");
    TGet* f = form.text("XXXXXXXX", "");
    f->setPlaceholder(QStringLiteral("Nome"));
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(other));
    EXPECT_TRUE(f->placeholderShown());
    EXPECT_EQ(f->text(), QStringLiteral("Nome"));
    EXPECT_EQ(f->textWithoutPlaceholder(), QStringLiteral("        "));
    std::unique_ptr<QMenu> menu(f->buildContextMenu());
    EXPECT_FALSE(entry(menu.get(), QStringLiteral("Select All"))->isEnabled());
    EXPECT_EQ(committed(f), "        ");
    // focused, the field shows its own text again
    ASSERT_TRUE(form.focus(f));
    f->repaint();
    EXPECT_FALSE(f->placeholderShown());
    QTest::keyClicks(f, QStringLiteral("ab"));
    EXPECT_EQ(committed(f), "ab      ");
}

// ---- side button and width ----

struct ButtonCase {
    const char* name;
    char type;
    const char* picture;
    uint8_t bits;    // HasF3, HasTypedButton, NoButton
    bool readOnly;
    int kind;        // 0: no button shown
    bool image;
};

const ButtonCase kButtonCases[] = {
    {"CharWithoutLookup", 'C', "XXXX", 0, false, 0, false},
    {"CharLookupCustom", 'C', "XXXX", TCustomGet::HasF3, false, TButtonGet::Custom, false},
    {"CharLookupTyped", 'C', "XXXX", TCustomGet::HasF3 | TCustomGet::HasTypedButton, false, TButtonGet::Lookup, false},
    {"ReadOnlyCharLookup", 'C', "XXXX", TCustomGet::HasF3, true, TButtonGet::Custom, false},
    {"DateCustom", 'D', "", 0, false, TButtonGet::Custom, false},
    {"DateCalendar", 'D', "", TCustomGet::HasTypedButton, false, TButtonGet::Calendar, true},
    {"DateLookup", 'D', "", TCustomGet::HasTypedButton | TCustomGet::HasF3, false, TButtonGet::Lookup, false},
    {"DateNoButton", 'D', "", TCustomGet::NoButton, false, 0, false},
    {"ReadOnlyDate", 'D', "", 0, true, 0, false},
    {"NumberCalculator", 'N', "999.99", TCustomGet::HasTypedButton, false, TButtonGet::Calculator, true},
    {"WholeNumberWithoutLookup", 'N', "999", 0, false, 0, false},
    {"WholeNumberLookup", 'N', "999", TCustomGet::HasF3, false, TButtonGet::Custom, false},
};

class SideButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(SideButton, KindImageAndPlace) {
    const ButtonCase& c = GetParam();
    FieldForm form;
    TGet* f = form.add(c.picture,
                       [&](TValue& v) {
                           if (c.type == 'C') v.setString("ab");
                           else if (c.type == 'D') v.setDate(encodeDate(2024, 1, 2));
                           else v.setNumeric(1);
                       },
                       false);
    f->setStateBit(c.bits, true);
    if (c.readOnly) f->setReadOnly(true);
    f->loadValue();
    ASSERT_TRUE(form.show());
    TButtonGet* b = f->buttonGet();
    const bool shown = b && b->isVisible();
    EXPECT_EQ(shown ? b->kind() : 0, c.kind);
    if (!shown) return;
    EXPECT_EQ(b->hasImage(), c.image);
    EXPECT_EQ(b->focusProxy(), f);
    EXPECT_EQ(b->geometry().left(), f->geometry().right() + 2);  // x + width + 1
    EXPECT_EQ(b->y(), f->y());
    if (c.kind == TButtonGet::Custom) EXPECT_EQ(b->width(), 14);
    else EXPECT_EQ(b->width(), f->height());
    // the server's "no button" hides it and gives its width back to the field
    const int width = f->width();
    f->setStateBit(TCustomGet::NoButton, true);
    f->updateButton();
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(f->width(), width + b->width());
}

INSTANTIATE_TEST_SUITE_P(Field, SideButton, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Field, WidthFitsThePicture) {
    FieldForm form;
    auto unsized = [&](const char* picture, auto init) {
        auto v = std::make_unique<TValue>();
        v->setMaxLength(kGetValueLength);
        init(*v);
        auto* f = new TGet(v.get(), &form.window);
        f->setFieldSettings(&form.settings);
        f->setStateBit(TCustomGet::NoButton, true);
        f->setPictureText(QString::fromLatin1(picture), false);
        f->loadValue();
        form.values.push_back(std::move(v));
        return f;
    };
    const double factor = 1.4;
    TGet* d = unsized("", [](TValue& v) { v.setDate(encodeDate(2024, 1, 2)); });
    // more than five cells on a field that has a width: 0.7 of that
    EXPECT_EQ(d->width(), int(int(d->fontMetrics().horizontalAdvance(QStringLiteral("88/88/8888")) * factor) * 0.7));
    TGet* n = unsized("999", [](TValue& v) { v.setNumeric(5); });
    EXPECT_EQ(n->width(), int(n->fontMetrics().horizontalAdvance(QStringLiteral("8888")) * factor));
    TGet* c = unsized("XXXX", [](TValue& v) { v.setString("ab"); });
    EXPECT_EQ(c->width(), int(c->fontMetrics().horizontalAdvance(QStringLiteral("BWBW")) * factor));
    // ten cells or more keep the width the server gave
    TGet* wide = form.add("XXXXXXXXXXXX", [](TValue& v) { v.setString("ab"); });
    EXPECT_EQ(wide->width(), 200);
}

// ---- accessibility ----

TEST(Field, AccessibleValueByTypeAndThePasswordStaysUnread) {
    FieldForm form;
    TGet* raw = form.text("@! 999-AAA", "123-abc");
    TGet* r = form.text("@R 999-999", "123456");
    TGet* n = form.number("@E 999,999.99", 1234.5);
    TGet* pw = form.add("", [](TValue& v) { v.setString("segredo"); }, false);
    pw->setPasswordChar('*');
    pw->loadValue();
    EXPECT_EQ(TAcessibleTGet::accessibleValue(raw), QStringLiteral("123ABC"));
    EXPECT_EQ(TAcessibleTGet::accessibleValue(r), QStringLiteral("123456"));
    EXPECT_EQ(TAcessibleTGet::accessibleValue(n), QStringLiteral("1234.50").rightJustified(n->maxLength()));

    TAcessibleTGet secret(pw);
    EXPECT_TRUE(secret.text(QAccessible::Value).isEmpty());
    EXPECT_EQ(secret.characterCount(), 0);
    EXPECT_TRUE(secret.text(0, 100).isEmpty());
    QAccessible::State only;
    only.passwordEdit = true;
    EXPECT_EQ(secret.state(), only);
    // clearing through the interface reaches the server as typing does
    ASSERT_TRUE(form.show());
    TAcessibleTGet plain(r);
    plain.setText(QAccessible::Value, QString());
    EXPECT_TRUE(r->hasFocus());
    EXPECT_TRUE(r->isModified());
    EXPECT_EQ(committed(r), "      ");
}

// The shown text of a date without its century does not hold the whole value: a field left
// unchanged keeps its value (the default settings show two-digit years, epoch 1900).
TEST(Field, UnchangedDateKeepsItsCentury) {
    FieldForm form;
    TGet* d = form.date(encodeDate(2024, 6, 10));
    TGet* next = form.text("XX", "");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(d));
    EXPECT_EQ(d->text(), QStringLiteral("06/10/24"));
    QTest::keyClick(d, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return next->hasFocus(); }));
    EXPECT_EQ(d->value()->asDate(), encodeDate(2024, 6, 10));
}

// ---- the full value ----

TEST(Field, KeepsAllFiveHundredTwelveCharacters) {
    FieldForm form;
    const std::string full(kGetValueLength, 'q');
    TGet* f = form.text("", full.c_str());
    f->commitEdit();
    EXPECT_EQ(std::strlen(f->value()->asString()), size_t(kGetValueLength));
    EXPECT_EQ(f->text().length(), kGetValueLength);
}

}  // namespace
