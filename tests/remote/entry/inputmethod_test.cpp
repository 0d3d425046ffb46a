// Text an input method commits (a dead-key accent composed by the toolkit's compose context, IBus,
// fcitx) reaches the edit field, the memo and the data-entry browse as typed keys do; text still
// being composed is shown and never becomes the value on its own. The edit field refuses drags.
// (The same with real dead keys on an X server with a Brazilian keyboard: typing_xvfb_test.cpp.)
#include "fieldtest.h"

#include "remote/entry/multiget.h"
#include "remote/entry/tbrowse.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace {

// One step of a composition: the composed text so far (the cursor after it).
void compose(QWidget* w, const QString& preedit) {
    const QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, int(preedit.size()), 1}};
    QInputMethodEvent e(preedit, attributes);
    QCoreApplication::sendEvent(w, &e);
}

// The end of a composition: the text committed, nothing composed any more.
void commit(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

// A key that types the character (QTest's own typing knows only ASCII).
void typeKey(QWidget* w, QChar c) {
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &release);
}

std::string valueOf(TGet* f) {
    f->commitEdit();
    const char* s = f->value()->asString();
    return s ? s : "";
}

struct CommitCase {
    const char* name;
    const char* picture;
    const char* initial;
    bool insert;         // the session's insert mode
    bool home;           // the cursor at the start instead of the whole text selected
    const char* shown;   // Latin-1, as the session's code page holds it
    const char* value;   // the value's bytes
};

const CommitCase kCommitCases[] = {
    // the whole text selected (the focus came by Tab): the commit replaces it, as a key would
    {"ReplacesTheSelection", "XXXXX", "abc", false, false, "\xE3    ", "\xE3    "},
    {"OverwritesAtTheCursor", "XXXXX", "abc", false, true, "\xE7" "bc  ", "\xE7" "bc  "},
    {"InsertsInInsertMode", "XXXXX", "abc", true, true, "\xE7" "abc ", "\xE7" "abc "},
    // the picture decides: letters in a digits-only picture are refused
    {"RefusedByThePicture", "999", "", false, false, "   ", "   "},
};

class InputMethodCommit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(InputMethodCommit, GoesThroughThePictureAndMarksTheFieldModified) {
    const CommitCase& c = GetParam();
    FieldForm form;
    // the server keeps accents (else the picture takes them off, typed or committed alike)
    form.settings.flags = TDateSettings::Accents | (c.insert ? TDateSettings::InsertMode : 0);
    TGet* f = form.text(c.picture, c.initial);
    TGet* next = form.text("XXXXX", "");
    QSignalSpy sends(f, &TCustomGet::onNeedUpdateServerValue);
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    EXPECT_TRUE(f->testAttribute(Qt::WA_InputMethodEnabled));
    if (c.home) QTest::keyClick(f, Qt::Key_Home);
    const QString before = f->text();

    // composing: shown only, the text, the selection and the value stay
    compose(f, QStringLiteral("~"));
    EXPECT_EQ(f->text(), before);
    EXPECT_FALSE(f->isModified());
    compose(f, QStringLiteral("~"));  // a repeated composition step changes nothing either
    EXPECT_EQ(f->text(), before);

    const QString typed = QString::fromLatin1(c.home ? "\xE7" : "\xE3");
    commit(f, typed);
    EXPECT_EQ(f->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(valueOf(f), c.value);
    EXPECT_TRUE(f->isModified());  // as a typed key, refused or not
    // the value leaves with the focus, as typed keys do
    QTest::keyClick(f, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return next->hasFocus(); }));
    EXPECT_EQ(sends.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Field, InputMethodCommit, ::testing::ValuesIn(kCommitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputMethod, CommitAndKeysTypeTheSameWordAndAReadOnlyFieldTakesNeither) {
    FieldForm form;
    form.settings.flags = TDateSettings::Accents;
    TGet* f = form.text("XXXXXX", "");
    TGet* readOnly = form.text("XXXXXX", "fixo");
    readOnly->setReadOnly(true);
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    // "ação": a key, a key with its accent, a composed accent, a key
    QTest::keyClicks(f, QStringLiteral("a"));
    typeKey(f, QChar(0xE7));
    compose(f, QStringLiteral("~"));
    commit(f, QString::fromLatin1("\xE3"));
    QTest::keyClicks(f, QStringLiteral("o"));
    EXPECT_EQ(valueOf(f), "a\xE7\xE3o  ");
    EXPECT_TRUE(f->isModified());

    ASSERT_TRUE(form.focus(readOnly));
    commit(readOnly, QString::fromLatin1("\xE3"));
    EXPECT_EQ(valueOf(readOnly), "fixo  ");
    EXPECT_FALSE(readOnly->isModified());
}

TEST(InputMethod, ACompositionLeftUnfinishedLeavesTheValue) {
    FieldForm form;
    TGet* f = form.text("XXXXX", "abc");
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    compose(f, QStringLiteral("'"));
    compose(f, QString());  // the user gave the composition up
    EXPECT_EQ(f->text(), QStringLiteral("abc  "));
    EXPECT_FALSE(f->isModified());
    EXPECT_EQ(f->selectedText(), QStringLiteral("abc  "));  // the selection came back
    EXPECT_EQ(valueOf(f), "abc  ");
}

TEST(InputMethod, TheMemoTakesCommittedTextAsTyping) {
    (void)testApp();
    TValue value;
    value.setString("");
    QWidget window;
    auto* memo = new TMultiGet(&value, &window);
    memo->setGeometry(5, 5, 200, 100);
    QSignalSpy keepAlive(memo, &TCustomMultiGet::onKeepClientUp);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
    memo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return memo->hasFocus(); }));
    QTest::keyClicks(memo, QStringLiteral("a"));
    typeKey(memo, QChar(0xE7));
    compose(memo, QStringLiteral("~"));
    EXPECT_EQ(memo->toPlainText(), QString::fromLatin1("a\xE7"));
    commit(memo, QString::fromLatin1("\xE3"));
    QTest::keyClicks(memo, QStringLiteral("o"));
    EXPECT_TRUE(memo->document()->isModified());
    EXPECT_EQ(keepAlive.count(), 4);  // three keys and the commit
    memo->syncValue();
    EXPECT_STREQ(value.asString(), "a\xE7\xE3o");
}

TEST(InputMethod, ACommittedAccentStartsTheDataEntryEdit) {
    (void)testApp();
    QWidget window;
    auto* browse = new TGetDados(&window);
    browse->setGeometry(5, 5, 300, 200);
    QSignalSpy edits(browse, &TGetDados::editGetDados);
    window.show();
    browse->setFocus();
    EXPECT_TRUE(browse->testAttribute(Qt::WA_InputMethodEnabled));
    compose(browse, QStringLiteral("'"));
    EXPECT_EQ(edits.count(), 0);
    commit(browse, QString::fromLatin1("\xE1"));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), QString::fromLatin1("\xE1"));
    EXPECT_EQ(edits.at(0).at(1).value<zrword>(), zrword(0xE1));  // as the key of that character
    typeKey(browse, QChar(0xE1));
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits.at(1), edits.at(0));
}

TEST(InputMethod, TheEditFieldRefusesTextDrags) {
    FieldForm form;
    TGet* f = form.text("XXXXX", "abc");
    ASSERT_TRUE(form.show());
    EXPECT_FALSE(f->acceptDrops());
    QMimeData data;
    data.setText(QStringLiteral("zz"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &drop);
    EXPECT_EQ(f->text(), QStringLiteral("abc  "));
    EXPECT_FALSE(f->isModified());
}

}  // namespace
