// The multi-line field, the simple editor and the colour picker with their hooks in hand (the
// session tests drive the same hooks through the test server): the hooks' own messages, the
// memo's editing keys, clipboard, context menu and length limit, the editor's formatting and
// answers, the picker's spin boxes, swatches and triangle.
#include "fieldtest.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/app/userboxes.h"
#include "remote/entry/colortriangle.h"
#include "remote/entry/multiget.h"
#include "remote/entry/simpleeditor.h"
#include "remote/messages/all_messages.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

template <class Hook> struct InHand {
    FieldForm form;
    std::unique_ptr<TTerminalMessageHook> session;
    Hook* hook;
    InHand() {
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &form.window,
                                                         QStringLiteral("TESTE"), QStringList(), QString());
        hook = new Hook(5, nullptr, session.get());
        hook->setParentWindow(0);
        form.window.resize(500, 400);
        if (QWidget* w = hook->widget()) w->setGeometry(10, 10, 300, 200);
    }
    ~InHand() {
        session.reset();
        pump(10); // the widget's deferred deletion
    }
    template <class M> void exec(M& message) { hook->ExecMessage(&message); }
    // Executes a message of type M after `set` filled its fields.
    template <class M, class Set> void send(Set set) {
        M m(5);
        set(m);
        hook->ExecMessage(&m);
    }
    template <class M> void send() {
        send<M>([](M&) {});
    }
    // Executes a message of type M and answers what `read` takes from its answer.
    template <class M, class Read> auto ask(Read read) {
        M m(5);
        hook->ExecMessage(&m);
        return read(m);
    }
    void value(const char* text) {
        MESSAGE_ZR_UPDATECLIENTVALUE m(5);
        m.value.setString(text);
        exec(m);
    }
};

// The boxes shown while it lives.
struct Boxes {
    std::vector<QString> texts;
    Boxes() {
        setBoxShower([this](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
            texts.push_back(text);
            return 1;
        });
    }
    ~Boxes() { setBoxShower({}); }
};

bool focusOn(FieldForm& form, QWidget* w) {
    if (!form.window.isActiveWindow()) {
        form.window.activateWindow();
        if (!waitFor([&] { return form.window.isActiveWindow(); })) return false;
    }
    w->setFocus(Qt::TabFocusReason);
    return waitFor([&] { return w->hasFocus(); });
}

std::string bytes(const TValue& v) {
    return v.type() == 'C' && v.asString() ? v.asString() : "";
}

// ---- the multi-line field ----

using MemoInHand = InHand<TMultiGetHook>;

TEST(MultiGet, WrapScrollBarsFrameAndSpelling) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    h.send<MESSAGE_ZR_SETWORDWRAP>([](auto& m) { m.wordWrap = false; });
    EXPECT_EQ(memo->lineWrapMode(), QTextEdit::NoWrap);
    h.send<MESSAGE_ZR_SETWORDWRAP>([](auto& m) { m.wordWrap = true; });
    EXPECT_EQ(memo->lineWrapMode(), QTextEdit::WidgetWidth);
    h.send<MESSAGE_ZR_SETALWVSCR>([](auto& m) { m.alwaysVScroll = true; });
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    h.send<MESSAGE_ZR_SETALWVSCR>([](auto& m) { m.alwaysVScroll = false; });
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    struct Case {
        bool vertical, on;
        Qt::ScrollBarPolicy v, hz;
    };
    const Case cases[] = {
        {true, true, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
        {false, true, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
        {true, false, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
        {false, false, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
    };
    for (const Case& c : cases) {
        h.send<MESSAGE_ZR_MEMOENABLESCROLLS>([&](auto& m) {
            m.vertical = c.vertical;
            m.enabled = c.on;
        });
        EXPECT_EQ(memo->verticalScrollBarPolicy(), c.v) << c.vertical << c.on;
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), c.hz) << c.vertical << c.on;
    }
    h.value("texto");
    h.send<MESSAGE_ZR_SETUSECORRETOR>([](auto& m) { m.use = true; });
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("texto"));
    EXPECT_NE(memo->frameShape(), QFrame::NoFrame);
    h.send<MESSAGE_ZR_SETNOBORDER>();
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
}

TEST(MultiGet, ALongTextSwitchesOnTheScrollBarsItNeeds) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.send<MESSAGE_ZR_SETWORDWRAP>([](auto& m) { m.wordWrap = false; });
    h.value("curto");
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    std::string tall;
    for (int i = 0; i < 40; ++i)
        tall += "linha\r\n";
    tall += std::string(400, 'w');
    h.value(tall.c_str());
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(MultiGet, ShowsCrLfAsLinesAndKeepsTheCursorOnReload) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.value("um\r\ndois\r\ntr\xEAs");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um\ndois\ntrês"));
    EXPECT_FALSE(memo->document()->isModified());
    QTextCursor c = memo->textCursor();
    c.setPosition(5);
    memo->setTextCursor(c);
    h.value("um\r\ndois\r\ntr\xEAs!");
    EXPECT_EQ(memo->textCursor().position(), 5);
    h.value("u");
    EXPECT_EQ(memo->textCursor().position(), 1);
    memo->syncValue();
    EXPECT_EQ(bytes(h.hook->serverValue()), "u");
}

TEST(MultiGet, AppendLeavesTheDocumentUnmodifiedWithTheCursorOnTheLastLine) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.value("um\r\ndois");
    h.send<MESSAGE_ZR_MEMOAPPENDTEXT>([](auto& m) { m.text = "\r\ntr\xEAs\r\nquatro"; });
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um\ndois\ntrês\nquatro"));
    EXPECT_EQ(bytes(h.hook->serverValue()), "um\r\ndois\r\ntr\xEAs\r\nquatro");
    EXPECT_FALSE(memo->document()->isModified());
    EXPECT_EQ(memo->textCursor().blockNumber(), 3);
    EXPECT_EQ(memo->textCursor().positionInBlock(), 0);
    EXPECT_FALSE(h.hook->updateServerValue());
    // text typed and not sent yet stays, and still goes out
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("!"));
    h.send<MESSAGE_ZR_MEMOAPPENDTEXT>([](auto& m) { m.text = " fim"; });
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um\ndois\ntrês\nquatro! fim"));
    EXPECT_TRUE(memo->document()->isModified());
}

TEST(MultiGet, GoToLineAndTheSelectionStartInCrLfTerms) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.value("um\r\ndois\r\ntr\xEAs");
    struct Case {
        int line, position, selStart;
    };
    const Case cases[] = {{-1, 12, 14}, {0, 0, 0}, {1, 0, 0}, {2, 3, 4}, {3, 8, 10}, {99, 8, 10}};
    for (const Case& c : cases) {
        h.send<MESSAGE_ZR_MEMOGO>([&](auto& m) { m.line = c.line; });
        EXPECT_EQ(memo->textCursor().position(), c.position) << c.line;
        EXPECT_EQ(h.ask<MESSAGE_ZR_GETSELSTART>([](auto& m) { return m.selStart; }), c.selStart) << c.line;
    }
}

TEST(MultiGet, DisabledStaysSelectableAndCopyableWithTheDisabledColours) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.value("texto fixo");
    const QPalette app = QApplication::palette();
    const QPalette::ColorRole roles[] = {QPalette::Base, QPalette::Text, QPalette::Highlight,
                                         QPalette::HighlightedText};
    auto coloursFrom = [&](QPalette::ColorGroup group) {
        for (QPalette::ColorRole r : roles)
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                if (memo->palette().color(g, r) != app.color(group, r)) return false;
        return true;
    };
    h.send<MESSAGE_ZR_SETENABLED>([](auto& m) { m.enabled = false; });
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(coloursFrom(QPalette::Disabled));
    ASSERT_TRUE(h.form.show());
    ASSERT_TRUE(focusOn(h.form, memo));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("texto fixo"));
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("zz"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("texto fixo"));
    h.send<MESSAGE_ZR_SETENABLED>([](auto& m) { m.enabled = true; });
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_TRUE(coloursFrom(QPalette::Active));
}

TEST(MultiGet, ClipboardKeysPassThroughTheCodePage) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    h.value("abc");
    ASSERT_TRUE(h.form.show());
    ASSERT_TRUE(focusOn(h.form, memo));
    memo->moveCursor(QTextCursor::End);
    // the euro is in cp1252 (0x80); the smiley is not
    QApplication::clipboard()->setText(QStringLiteral("€5 ☺\nfim"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc€5 ?\nfim"));
    memo->syncValue();
    EXPECT_EQ(bytes(h.hook->serverValue()), "abc\x80"
                                            "5 ?\r\nfim");
    EXPECT_TRUE(memo->document()->isModified());
    // a selection over a line end is copied and cut with its LF
    QTextCursor c = memo->textCursor();
    c.setPosition(5);
    c.setPosition(9, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" ?\nf"));
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc€5im"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" ?\nf"));
    // read-only: copy only
    h.hook->setReadOnly(true);
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc€5im"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" ?\nf"));
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc€5im"));
}

TEST(MultiGet, TabMovesTheFocusCtrlTabTypesATab) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    auto* next = new QLineEdit(&h.form.window);
    next->setGeometry(10, 250, 100, 24);
    ASSERT_TRUE(h.form.show());
    ASSERT_TRUE(focusOn(h.form, memo));
    QTest::keyClick(memo, Qt::Key_A);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_B);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\tb"));
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return next->hasFocus(); }));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\tb"));
    // leaving by Tab put the text into the value
    EXPECT_EQ(bytes(h.hook->serverValue()), "a\tb");
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return memo->hasFocus(); }));
}

TEST(MultiGet, ContextMenuAsTheEditFieldsWithItsActions) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    auto states = [&] {
        std::vector<std::pair<QString, bool>> out;
        std::unique_ptr<QMenu> menu(memo->buildContextMenu());
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out.emplace_back(a->text(), a->isEnabled());
        return out;
    };
    using S = std::vector<std::pair<QString, bool>>;
    QApplication::clipboard()->clear();
    EXPECT_EQ(states(), (S{{"Undo\tCtrl+Z", false},
                           {"Redo\tCtrl+Y", false},
                           {"Cut\tCtrl+X", false},
                           {"Copy\tCtrl+C", false},
                           {"Paste\tCtrl+V", false},
                           {"Clear", false},
                           {"Select All\tCtrl+A", false}}));
    h.value("um dois");
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("!"));
    memo->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(states(), (S{{"Undo\tCtrl+Z", true},
                           {"Redo\tCtrl+Y", false},
                           {"Cut\tCtrl+X", true},
                           {"Copy\tCtrl+C", true},
                           {"Paste\tCtrl+V", true},
                           {"Clear", true},
                           {"Select All\tCtrl+A", true}}));
    h.hook->setReadOnly(true);
    EXPECT_EQ(states(), (S{{"Undo\tCtrl+Z", true},
                           {"Redo\tCtrl+Y", false},
                           {"Cut\tCtrl+X", false},
                           {"Copy\tCtrl+C", true},
                           {"Paste\tCtrl+V", false},
                           {"Clear", false},
                           {"Select All\tCtrl+A", true}}));
    h.hook->setReadOnly(false);
    // the actions: Cut, Paste, Clear, Select All, Undo
    auto trigger = [&](const char* text) {
        std::unique_ptr<QMenu> menu(memo->buildContextMenu());
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QLatin1String(text))) a->trigger();
    };
    QTextCursor c = memo->textCursor();
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    trigger("Cut");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral(" dois!"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("um"));
    trigger("Paste");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um dois!"));
    trigger("Select All");
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("um dois!"));
    trigger("Clear");
    EXPECT_EQ(memo->toPlainText(), QString());
    trigger("Undo");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um dois!"));
}

// The limit read literally: the longest start of `text` of at most 1,048,576 characters whose value
// (CR LF line ends, one byte a character of the session's code page, one '?' for a character beyond
// it) fits the 1,048,575 bytes a value holds.
qsizetype fittingOf(const QString& text) {
    qsizetype bytes = 0, i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype more = text.at(i) == QLatin1Char('\n') ? 2 : 1;
        if (i + units > kMultiGetLimit || bytes + more > lfbounds::kMaxTextBytes) break;
        bytes += more;
        i += units;
    }
    return i;
}

// A paste that passes the limit: the message, the start of the whole kept, the cursor at the end,
// the text still to be sent; the value then holds what stayed.
TEST(MultiGet, AnOverLongTextIsCutAtTheLimitWithItsMessage) {
    const QString message = QStringLiteral("O texto a ser inserido ultrapassa o limite máximo do campo, e por este "
                                           "motivo foi cortado, por favor reformule o texto.");
    QString lines;  // lines of 1,023 characters and their line ends: a value of two bytes a line end
    while (lines.size() < kMultiGetLimit) lines += QString(1023, QLatin1Char('a')) + QLatin1Char('\n');
    QString pairs;  // characters beyond the code page, each two UTF-16 units and one byte ('?')
    while (pairs.size() < kMultiGetLimit) pairs += QString::fromUtf8("\xF0\x9F\x98\x80");
    QString digits;
    while (digits.size() < 2 * kMultiGetLimit) digits += QStringLiteral("0123456789");
    struct Case {
        const char* name;
        QString text;  // what the field holds before the pastes
    } cases[] = {
        // one line: the value's bytes bind, one less than the characters' limit
        {"one line", QString(kMultiGetLimit - 20, QLatin1Char('a'))},
        // lines: each line end is two bytes of the value
        {"lines", lines.left(1047000)},
        // two units a byte: the characters' limit binds
        {"beyond the code page", pairs.left(kMultiGetLimit - 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoInHand h;
        TMultiGet* memo = h.hook->editor();
        Boxes boxes;
        h.send<MESSAGE_ZR_SETWORDWRAP>([](auto& m) { m.wordWrap = false; });
        const qsizetype fitting = fittingOf(c.text + digits);
        ASSERT_GT(fitting, c.text.size());
        memo->setPlainText(c.text);
        EXPECT_EQ(memo->lengthWithinLimit(), -1);
        // up to the last that fits: kept, no message
        memo->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(digits.left(fitting - c.text.size()));
        memo->paste();
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(memo->document()->characterCount() - 1, fitting);
        EXPECT_EQ(memo->lengthWithinLimit(), -1);
        // ten more at the start: cut back to the start that fits, with the message
        const QString whole = QStringLiteral("0123456789") + memo->toPlainText();
        QApplication::clipboard()->setText(QStringLiteral("0123456789"));
        memo->moveCursor(QTextCursor::Start);
        memo->paste();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], message);
        const QString kept = memo->toPlainText();
        EXPECT_EQ(kept.size(), fittingOf(whole));
        EXPECT_TRUE(kept == whole.left(fittingOf(whole)));
        EXPECT_EQ(memo->textCursor().position(), kept.size());
        EXPECT_TRUE(memo->document()->isModified());
        // the value takes what stayed, whole
        memo->syncValue();
        QString crlf = kept;
        crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        EXPECT_TRUE(bytes(h.hook->serverValue()) == fromQString(crlf).c_str());
    }
    // the figures the rule gives: the characters' limit binds only beyond the code page
    EXPECT_EQ(fittingOf(QString(2 * kMultiGetLimit, QLatin1Char('a'))), kMultiGetLimit - 1);
    EXPECT_EQ(fittingOf(pairs + pairs), kMultiGetLimit);
}

// A clipboard of megabytes pasted into a field near its limit: what could never stay is not put in
// first, and the whole is cut as if it had been (the start of the whole, with the message).
TEST(MultiGet, AClipboardOfMegabytesIsCutAsIfPastedWhole) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    Boxes boxes;
    memo->setPlainText(QStringLiteral("antes depois"));
    QTextCursor c = memo->textCursor();
    c.setPosition(6);
    memo->setTextCursor(c);
    QString big;
    for (int i = 0; big.size() < 3 * kMultiGetLimit; ++i) big += QStringLiteral("palavra%1 ").arg(i);
    QApplication::clipboard()->setText(big);
    memo->paste();
    ASSERT_EQ(boxes.texts.size(), 1u);
    const QString whole = QStringLiteral("antes ") + big + QStringLiteral("depois");
    EXPECT_TRUE(memo->toPlainText() == whole.left(fittingOf(whole)));
}

// Texts of the server beyond what a value holds: shown and cut at the limit with the message, the
// value holding what stayed; no string overflow.
TEST(MultiGet, AnAdditionBeyondWhatAValueHoldsIsCutWithTheMessage) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    Boxes boxes;
    std::string first;
    while (first.size() < 700000) first += std::string(998, 'a') + "\r\n";
    h.value(first.c_str());
    EXPECT_TRUE(boxes.texts.empty());
    std::string added;
    while (added.size() < 60000) added += std::string(998, 'b') + "\r\n";
    for (int i = 0; i < 6; ++i) h.send<MESSAGE_ZR_MEMOAPPENDTEXT>([&](auto& m) { m.text = added.c_str(); });
    ASSERT_EQ(boxes.texts.size(), 1u);
    const std::string value = bytes(h.hook->serverValue());
    EXPECT_LE(value.size(), size_t(lfbounds::kMaxTextBytes));
    EXPECT_GE(value.size(), size_t(lfbounds::kMaxTextBytes) - 1);  // a line end may not fit its two bytes
    EXPECT_EQ(value.substr(0, first.size()), first);
    QString shown = QString::fromLatin1(value.data(), qsizetype(value.size()));
    shown.remove(QLatin1Char('\r'));
    EXPECT_TRUE(memo->toPlainText() == shown);
    EXPECT_TRUE(memo->document()->isModified());  // what stayed is still to be sent
}

// A word longer than a line is broken anywhere, in the field and in the simple editor; a text of
// words is broken at word boundaries again once it replaces it.
TEST(TextEditors, AWordLongerThanALineIsBrokenAnywhere) {
    MemoInHand memoHand;
    TMultiGet* memo = memoHand.hook->editor();
    InHand<TSimpleEditorHook> editorHand;
    TSimpleEditor* editor = editorHand.hook->editor();
    const std::string word(5000, 'w');
    const std::string words = "umas palavras curtas numa linha";
    auto loadEditor = [&](const std::string& text, int format) {
        editorHand.template send<MESSAGE_ZR_SE_TEXTFORMAT>([&](auto& m) { m.format = format; });
        editorHand.template send<MESSAGE_ZR_SE_LOAD>([&](auto& m) { m.text = text.c_str(); });
    };
    memoHand.value(word.c_str());
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    memoHand.value(words.c_str());
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    loadEditor(word, 2);
    EXPECT_EQ(editor->wordWrapMode(), QTextOption::WrapAnywhere);
    loadEditor(words, 2);
    EXPECT_EQ(editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // in markup the word shows once read: broken anywhere whatever the tags around it
    loadEditor("<p>x<span style=\"font-weight: bold\">" + word + "</span></p>", 1);
    EXPECT_EQ(editor->wordWrapMode(), QTextOption::WrapAnywhere);
    loadEditor("<p>" + words + "</p>", 1);
    EXPECT_EQ(editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // a paste that makes a word longer than a line with what stands at the cursor
    memoHand.value((std::string(200, 'x') + " " + std::string(200, 'y')).c_str());
    QTextCursor c = memo->textCursor();
    c.setPosition(100);
    memo->setTextCursor(c);
    QApplication::clipboard()->setText(QString(200, QLatin1Char('z')));
    memo->paste();
    EXPECT_EQ(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    QApplication::clipboard()->setText(QString(200, QLatin1Char('z')));
    editor->setPlainText(QString(100, QLatin1Char('x')));
    editor->moveCursor(QTextCursor::End);
    editor->paste();
    EXPECT_EQ(editor->wordWrapMode(), QTextOption::WrapAnywhere);
}

TEST(MultiGet, RightClickReportsThePositionAndOceanTakesTheBaseColour) {
    MemoInHand h;
    TMultiGet* memo = h.hook->editor();
    ASSERT_TRUE(h.form.show());
    QSignalSpy clicks(memo, &TCustomMultiGet::rclicked);
    QTest::mousePress(memo->viewport(), Qt::RightButton, {}, QPoint(12, 7));
    QTest::mouseRelease(memo->viewport(), Qt::RightButton, {}, QPoint(12, 7));
    ASSERT_EQ(clicks.size(), 1);
    const QPoint inEditor = memo->viewport()->mapTo(memo, QPoint(12, 7));
    EXPECT_EQ(clicks[0][0].toInt(), inEditor.x());
    EXPECT_EQ(clicks[0][1].toInt(), inEditor.y());

    testApp().setInterfaceMode(QStringLiteral("OCEAN"));
    TMultiGet ocean(nullptr, &h.form.window);
    testApp().setInterfaceMode(QString());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(ocean.palette().color(g, QPalette::Window), ocean.palette().color(QPalette::Base));
}

// ---- the simple editor ----

using EditorInHand = InHand<TSimpleEditorHook>;

QStringList status(EditorInHand& h) {
    return h.ask<MESSAGE_ZR_SE_TEXTSTATUS>([](auto& m) {
        QStringList out;
        for (const char* item : m.status)
            out << QString::fromLatin1(item);
        return out;
    });
}

TEST(SimpleEditor, TogglesFamilySizeColourAndTheStatusAnswer) {
    EditorInHand h;
    TSimpleEditor* e = h.hook->editor();
    ASSERT_NE(e, nullptr);
    e->document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    h.send<MESSAGE_ZR_SE_TEXTFORMAT>([](auto& m) { m.format = 2; });
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "texto"; });
    EXPECT_EQ(status(h), (QStringList{"", "", "", "0", "10", "DejaVu Sans"}));
    // a text whose font is sized in pixels (as the application's is) answers its size in points
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(qRound(10 * e->logicalDpiY() / 72.0));
    e->document()->setDefaultFont(pixels);
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "texto"; });
    EXPECT_EQ(status(h).at(4), QStringLiteral("10"));
    e->document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "texto"; });
    e->selectAll();
    h.send<MESSAGE_ZR_SE_TEXTBOLD>();
    EXPECT_EQ(e->fontWeight(), QFont::Bold);
    h.send<MESSAGE_ZR_SE_TEXTBOLD>();
    EXPECT_EQ(e->fontWeight(), QFont::Normal);
    EXPECT_EQ(status(h).at(0), QString());
    h.send<MESSAGE_ZR_SE_TEXTBOLD>();
    h.send<MESSAGE_ZR_SE_TEXTITALIC>();
    h.send<MESSAGE_ZR_SE_TEXTUNDERLINE>();
    h.send<MESSAGE_ZR_SE_TEXTFAMILY>([](auto& m) { m.family = "DejaVu Serif"; });
    h.send<MESSAGE_ZR_SE_TEXTSIZE>([](auto& m) { m.pointSize = 14; });
    h.send<MESSAGE_ZR_SETCOLOR>([](auto& m) { m.color = 0x00336699; }); // red 0x99, green 0x66, blue 0x33
    EXPECT_EQ(e->textColor(), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(status(h), (QStringList{"T", "T", "T", QString::number(0x336699), "14", "DejaVu Serif"}));
    // a heavier weight than bold counts as bold; a point size of 0 changes nothing
    e->setFontWeight(QFont::Black);
    h.send<MESSAGE_ZR_SE_TEXTSIZE>([](auto& m) { m.pointSize = 0; });
    EXPECT_EQ(status(h).mid(0, 1) + status(h).mid(4, 1), (QStringList{"T", "14"}));
    h.send<MESSAGE_ZR_SE_TEXTITALIC>();
    h.send<MESSAGE_ZR_SE_TEXTUNDERLINE>();
    EXPECT_EQ(status(h).mid(1, 2), (QStringList{"", ""}));
}

TEST(SimpleEditor, ListStylesAndAlignment) {
    EditorInHand h;
    TSimpleEditor* e = h.hook->editor();
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "<p>um</p><p>dois</p>"; });
    const std::pair<int, QTextListFormat::Style> styles[] = {
        {3, QTextListFormat::ListCircle},     {4, QTextListFormat::ListSquare},
        {5, QTextListFormat::ListDecimal},    {6, QTextListFormat::ListLowerAlpha},
        {7, QTextListFormat::ListUpperAlpha}, {1, QTextListFormat::ListDisc},
        {99, QTextListFormat::ListDisc},
    };
    for (const auto& [styleCode, style] : styles) {
        const int code = styleCode;
        h.send<MESSAGE_ZR_SE_TEXTSTYLE>([&](auto& m) { m.style = code; });
        ASSERT_NE(e->textCursor().currentList(), nullptr) << code;
        EXPECT_EQ(e->textCursor().currentList()->format().style(), style) << code;
    }
    const std::pair<int, Qt::Alignment> aligns[] = {
        {2, Qt::AlignRight | Qt::AlignAbsolute},
        {3, Qt::AlignHCenter},
        {4, Qt::AlignJustify},
        {5, Qt::AlignJustify}, // ignored
        {0, Qt::AlignJustify}, // ignored
        {1, Qt::AlignLeft | Qt::AlignAbsolute},
    };
    for (const auto& [alignCode, alignment] : aligns) {
        const int code = alignCode;
        h.send<MESSAGE_ZR_SE_TEXTALIGN>([&](auto& m) { m.align = code; });
        EXPECT_EQ(e->alignment(), alignment) << code;
    }
}

TEST(SimpleEditor, LoadsAndReadsPlainOrHtml) {
    EditorInHand h;
    TSimpleEditor* e = h.hook->editor();
    auto retText = [&] {
        return h.ask<MESSAGE_ZR_SE_RETTEXT>([](auto& m) { return std::string(m.text.c_str()); });
    };
    // HTML before the first ZR_SE_TEXTFORMAT
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "<b>ol\xE1</b>"; });
    EXPECT_EQ(e->toPlainText(), QStringLiteral("olá"));
    EXPECT_FALSE(e->document()->isModified());
    EXPECT_EQ(bytes(h.hook->serverValue()), "<b>ol\xE1</b>");
    EXPECT_EQ(QString::fromLatin1(retText().c_str()), e->toHtml());
    // plain: the markup is text
    h.send<MESSAGE_ZR_SE_TEXTFORMAT>([](auto& m) { m.format = 2; });
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "<b>ol\xE1</b>\r\nfim"; });
    EXPECT_EQ(e->toPlainText(), QStringLiteral("<b>olá</b>\nfim"));
    EXPECT_EQ(retText(), "<b>ol\xE1</b>\nfim");
    h.send<MESSAGE_ZR_SE_TEXTFORMAT>([](auto& m) { m.format = 0; });
    EXPECT_EQ(e->richText(), 1);
    // a server value equal to the text but for CRs keeps the formatting; another one is loaded
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "<i>a</i><p>b</p>"; });
    const QString html = e->toHtml();
    h.value("a\r\nb");
    EXPECT_EQ(e->toHtml(), html);
    h.value("<u>c</u>");
    EXPECT_EQ(e->toPlainText(), QStringLiteral("c"));
    // the value sent: plain text with CR LF, also in HTML mode
    e->moveCursor(QTextCursor::End);
    e->insertPlainText(QStringLiteral("\nd"));
    EXPECT_TRUE(e->document()->isModified());
    e->syncValue();
    EXPECT_EQ(bytes(h.hook->serverValue()), "c\r\nd");
}

TEST(SimpleEditor, SelectedTextCursorMovesAndReadOnly) {
    EditorInHand h;
    TSimpleEditor* e = h.hook->editor();
    h.send<MESSAGE_ZR_SE_TEXTFORMAT>([](auto& m) { m.format = 2; });
    h.send<MESSAGE_ZR_SE_LOAD>([](auto& m) { m.text = "um\r\ndois\r\ntr\xEAs"; });
    const std::pair<int, int> moves[] = {{-1, 12}, {0, 0}, {1, 0}, {2, 3}, {3, 8}};
    for (const auto& [lineNumber, position] : moves) {
        const int line = lineNumber;
        h.send<MESSAGE_ZR_TSIMPEDCURSORGOTO>([&](auto& m) { m.line = line; });
        EXPECT_EQ(e->textCursor().position(), position) << line;
    }
    QTextCursor c = e->textCursor();
    c.setPosition(4);
    c.setPosition(10, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    EXPECT_EQ(h.ask<MESSAGE_ZR_SE_RETTEXTSELECTED>([](auto& m) { return std::string(m.text.c_str()); }),
              "ois\ntr");
    h.send<MESSAGE_ZR_SETREADONLY>([](auto& m) { m.readOnly = true; });
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_TRUE(e->isEnabled());
    h.send<MESSAGE_ZR_SETREADONLY>([](auto& m) { m.readOnly = false; });
    EXPECT_FALSE(e->isReadOnly());
}

// ---- the colour picker ----

using PickerInHand = InHand<TColorTriangleHook>;

uint32_t retColor(PickerInHand& h) {
    return h.ask<MESSAGE_ZR_CT_RETCOLOR>([](auto& m) { return m.color; });
}

TEST(ColorTriangle, BuiltWithTheTrianglesColourEverywhere) {
    PickerInHand h;
    TColorTriangle* p = h.hook->picker();
    ASSERT_NE(p, nullptr);
    const QColor c = p->triangle()->color();
    EXPECT_EQ(QColor(p->red()->value(), p->green()->value(), p->blue()->value()), c);
    EXPECT_EQ(TColorTriangle::swatchColor(p->currentSwatch()), c);
    EXPECT_EQ(TColorTriangle::swatchColor(p->initialSwatch()), c);
    EXPECT_EQ(p->red()->maximum(), 255);
    EXPECT_EQ(p->triangle()->minimumSize(), QSize(50, 55));
    EXPECT_EQ(p->currentSwatch()->minimumSize(), QSize(80, 80));
    QStringList names;
    for (QLabel* l : p->findChildren<QLabel*>())
        if (l != p->valueLabel()) names << l->text();
    EXPECT_EQ(names, (QStringList{"(R)Vermelho", "(G)Verde", "(B)Azul"}));
}

TEST(ColorTriangle, SpinBoxesAndTriangleFollowEachOtherWithoutFeedback) {
    PickerInHand h;
    TColorTriangle* p = h.hook->picker();
    QSignalSpy changes(p->triangle(), &QtColorTriangle::colorChanged);
    QSignalSpy redSpin(p->red(), &QSpinBox::valueChanged);
    p->red()->setValue(255);
    p->green()->setValue(0);
    p->blue()->setValue(0);
    EXPECT_EQ(p->triangle()->color(), QColor(255, 0, 0));
    EXPECT_EQ(retColor(h), 0x0000FFu); // the server's blue-green-red order
    p->green()->setValue(128);
    EXPECT_EQ(changes.size(), 1); // red was already 255, blue already 0
    EXPECT_EQ(TColorTriangle::swatchColor(p->currentSwatch()), QColor(255, 128, 0));
    // the triangle moves the spin boxes; their signals do not come back
    const int before = int(redSpin.size());
    p->triangle()->setColor(QColor(10, 20, 30));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(int(redSpin.size()), before);
    EXPECT_EQ(p->red()->value(), 10);
    EXPECT_EQ(p->green()->value(), 20);
    EXPECT_EQ(p->blue()->value(), 30);
    EXPECT_EQ(TColorTriangle::swatchColor(p->currentSwatch()), QColor(10, 20, 30));
    EXPECT_EQ(retColor(h), 0x1E140Au);
}

TEST(ColorTriangle, InitialColourSetColourAndSize) {
    PickerInHand h;
    TColorTriangle* p = h.hook->picker();
    h.send<MESSAGE_ZR_CT_SETCOLORINI>([](auto& m) { m.color = 0x00FF8040; });
    const QColor ini(0x40, 0x80, 0xFF);
    EXPECT_EQ(p->triangle()->color(), ini);
    EXPECT_EQ(TColorTriangle::swatchColor(p->initialSwatch()), ini);
    EXPECT_EQ(TColorTriangle::swatchColor(p->currentSwatch()), ini);
    EXPECT_EQ(p->valueLabel()->text(), QStringLiteral(" R = 64 G = 128 B = 255"));
    EXPECT_EQ(retColor(h), 0x00FF8040u);
    // the user's change and ZR_SETCOLOR leave the initial swatch and the label alone
    p->blue()->setValue(0);
    h.send<MESSAGE_ZR_SETCOLOR>([](auto& m) { m.color = 0x00000080; });
    EXPECT_EQ(p->triangle()->color(), QColor(0x80, 0, 0));
    EXPECT_EQ(TColorTriangle::swatchColor(p->currentSwatch()), QColor(0x80, 0, 0));
    EXPECT_EQ(TColorTriangle::swatchColor(p->initialSwatch()), ini);
    EXPECT_EQ(p->valueLabel()->text(), QStringLiteral(" R = 64 G = 128 B = 255"));
    h.send<MESSAGE_ZR_CT_SETSIZETRIANGLE>([](auto& m) {
        m.width = 140;
        m.height = 120;
    });
    EXPECT_EQ(p->triangle()->minimumSize(), QSize(140, 120));
    EXPECT_EQ(p->triangle()->maximumSize(), QSize(140, 120));
}

TEST(ColorTriangle, TheMouseChoosesHueOnTheRingAndShadeInTheTriangle) {
    PickerInHand h;
    TColorTriangle* p = h.hook->picker();
    QtColorTriangle* t = p->triangle();
    t->setFixedSize(200, 200);
    ASSERT_TRUE(h.form.show());
    QSignalSpy changes(t, &QtColorTriangle::colorChanged);
    // the ring at 120 degrees (upper left): green
    const qreal ring = (t->innerRadius() + t->outerRadius()) / 2;
    const qreal a = 120 * 3.14159265358979 / 180;
    const QPointF onRing = t->centre() + QPointF(ring * std::cos(a), -ring * std::sin(a));
    QTest::mouseClick(t, Qt::LeftButton, {}, onRing.toPoint());
    EXPECT_NEAR(t->color().hsvHue(), 120, 2);
    EXPECT_EQ(p->green()->value(), t->color().green());
    // the corners: pure hue, black, white
    QPointF hue, black, white;
    t->corners(hue, black, white);
    const auto inward = [&](QPointF corner) { return corner + (t->centre() - corner) * 0.02; };
    QTest::mouseClick(t, Qt::LeftButton, {}, inward(black).toPoint());
    EXPECT_LE(t->color().value(), 12);
    QTest::mouseClick(t, Qt::LeftButton, {}, inward(white).toPoint());
    EXPECT_GE(t->color().value(), 240);
    EXPECT_LE(t->color().hsvSaturation(), 16);
    QTest::mouseClick(t, Qt::LeftButton, {}, inward(hue).toPoint());
    EXPECT_GE(t->color().hsvSaturation(), 240);
    EXPECT_NEAR(t->color().hsvHue(), 120, 2);
    EXPECT_GE(changes.size(), 4);
    // a set colour's marker picks the same colour back
    for (const QColor& c : {QColor(200, 60, 30), QColor(20, 90, 160), QColor(128, 128, 128)}) {
        t->setColor(c);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->markerPosition().toPoint());
        EXPECT_NEAR(t->color().red(), c.red(), 8) << c.name().toStdString();
        EXPECT_NEAR(t->color().green(), c.green(), 8) << c.name().toStdString();
        EXPECT_NEAR(t->color().blue(), c.blue(), 8) << c.name().toStdString();
    }
    t->grab(); // paints without fault
}

} // namespace
