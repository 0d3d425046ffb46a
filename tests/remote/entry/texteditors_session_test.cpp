// The multi-line field, the simple editor and the colour picker through a real session against
// the test server: each is built by its create code through the component factory; what the
// client sends (values, keep-alives, answers) is decoded by the test server's own codec and
// compared byte for byte.
#include "entrysession.h"

#include "remote/controls/registration.h"
#include "remote/entry/colortriangle.h"
#include "remote/entry/multiget.h"
#include "remote/entry/registration.h"
#include "remote/entry/simpleeditor.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace entry_texteditors_session_test {

namespace {

using namespace entrysession;
namespace v = ts::v;

constexpr uint16_t kMemo = 301, kOther = 302, kEditor = 303, kPicker = 304;

// A control made by its create code at a row of the form, then its own messages.
std::vector<ts::Message> control(uint16_t createCode, uint16_t id, int y, int height,
                                 std::vector<ts::Message> then = {}) {
    std::vector<ts::Message> m{
        {1, createCode, {f::HandleC(id), f::HandleC(kForm)}},
        {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
        {id,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(300), f::Coords(height)}}};
    m.insert(m.end(), then.begin(), then.end());
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

using formsession::focusOn;

// The form once the hook of `lastId` exists with its widget, active and holding no input back.
template <class H> TWindowHook* activeForm(SessionClient& c, uint16_t lastId) {
    return formsession::activeForm(c, [&] {
        H* h = hookOf<H>(c, lastId);
        return h && h->widget();
    });
}

// Types one character and waits until the window holds no input back (a keep-alive waits).
bool typeKey(QWidget* w, char c, TWindowHook* hook) {
    QTest::keyClick(w, c);
    return pumpUntil([&] { return hook->blockCount() == 0; });
}

// The server answers every keep-alive (it waits) and ends the session when the form closes. The
// client's first focus change brings the `requests` (a request with an answer ends its pack).
Responder::React memoServer(std::vector<std::vector<ts::Message>> requests = {},
                            std::function<void(ts::Session&, const ts::Message&)> more = {}) {
    auto focusChanges = std::make_shared<int>(0);
    return [requests, more, focusChanges](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_FOCUSCHANGED && ++*focusChanges == 1)
            for (const auto& pack : requests)
                s.sendPack(pack);
        if (more) more(s, m);
        if (m.code == wire::ZR_UPDATESERVERVALUE) {
            s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
            return true;
        }
        return endOnClose(s, m, done);
    };
}

// The values of the client's keep-alive sends for the id, in order.
std::vector<ts::Variant> keepAlives(const Transcript& t, uint16_t id) {
    std::vector<ts::Variant> out;
    for (int i = t.find(wire::ZR_UPDATESERVERVALUE, id); i >= 0;
         i = t.find(wire::ZR_UPDATESERVERVALUE, id, i + 1))
        out.push_back(t.fields(i, "Value").at(0).variant);
    return out;
}

TEST(TextEditorsSession, MemoLineEndsAndTheSendOnLeavingByTabAndMouse) {
    registerEntryHooks();
    Responder responder;
    ts::Server server(responder.script(
        form({control(wire::ZR_CREATEMULTIGET, kMemo, 10, 120,
                      {{kMemo, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C("um\r\ndois\r\ntr\xEAs"))}}}),
              control(wire::ZR_CREATEMULTIGET, kOther, 140, 60,
                      {{kOther, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C("a\nb"))}}})}),
        memoServer({{{kMemo, wire::ZR_MEMOGO, {f::Int(3)}}, {kMemo, wire::ZR_GETSELSTART, {}}}})));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* form = activeForm<TMultiGetHook>(client, kOther);
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    TMultiGetHook* memoHook = hookOf<TMultiGetHook>(client, kMemo);
    ASSERT_NE(memoHook, nullptr);
    EXPECT_EQ(memoHook->createCode(), wire::ZR_CREATEMULTIGET);
    TMultiGet* memo = memoHook->editor();
    TMultiGet* other = hookOf<TMultiGetHook>(client, kOther)->editor();
    ASSERT_TRUE(memo && other);
    EXPECT_EQ(memo->parentWidget(), form->widget());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um\ndois\ntrês"));

    // nothing typed, nothing sent
    ASSERT_TRUE(focusOn(memo, form));
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return other->hasFocus() && form->blockCount() == 0; }));
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kMemo), 0);
    // the focus change brought ZR_MEMOGO 3: line 3 starts at plain position 8, 10 counted with CR LF
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_RETURN, kMemo) == 1; }));
    EXPECT_EQ(t.fields(t.find(wire::ZR_RETURN, kMemo), "Int"), std::vector<ts::Field>{f::Int(10)});

    // CR LF comes back unchanged (Tab), bare LF comes back as CR LF (mouse)
    ASSERT_TRUE(focusOn(memo, form));
    memo->moveCursor(QTextCursor::End);
    ASSERT_TRUE(typeKey(memo, 'x', form));
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kMemo) == 1; }));
    EXPECT_EQ(sentValues(t, kMemo), std::vector<ts::Variant>{v::C("um\r\ndois\r\ntr\xEAsx")});
    ASSERT_TRUE(pumpUntil([&] { return other->hasFocus() && form->blockCount() == 0; }));
    other->moveCursor(QTextCursor::End);
    ASSERT_TRUE(typeKey(other, 'c', form));
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kOther) == 1; }));
    EXPECT_EQ(sentValues(t, kOther), std::vector<ts::Variant>{v::C("a\r\nbc")});
    EXPECT_EQ(t.count(wire::ZR_UPDATESERVERVALUE, kMemo) + t.count(wire::ZR_UPDATESERVERVALUE, kOther), 0);
    closeForm(form, client, server);
}

TEST(TextEditorsSession, TypingSendsAKeepAliveEveryThirtySecondsAndTheFocusOutSendFollows) {
    registerEntryHooks();
    Responder responder;
    ts::Server server(responder.script(form({control(wire::ZR_CREATEMULTIGET, kMemo, 10, 120),
                                             control(wire::ZR_CREATEMULTIGET, kOther, 140, 60)}),
                                       memoServer()));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* form = activeForm<TMultiGetHook>(client, kOther);
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    TMultiGetHook* hook = hookOf<TMultiGetHook>(client, kMemo);
    int64_t now = 0;
    hook->setClock([&] { return now; });
    TMultiGet* memo = hook->editor();
    ASSERT_TRUE(focusOn(memo, form));

    // a key every 7.5 seconds for a minute: keep-alives at 30 and 60 seconds
    std::string typed;
    for (int i = 0; i <= 8; ++i, now += 7500) {
        const char c = char('a' + i);
        typed += c;
        ASSERT_TRUE(typeKey(memo, c, form)) << i;
        const int expected = now >= 60000 ? 2 : now >= 30000 ? 1 : 0;
        ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATESERVERVALUE, kMemo) == expected; })) << i;
    }
    EXPECT_EQ(keepAlives(t, kMemo), (std::vector<ts::Variant>{v::C("abcde"), v::C("abcdefghi")}));
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kMemo), 0);
    EXPECT_TRUE(memo->document()->isModified());
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kMemo) == 1; }));
    EXPECT_EQ(sentValues(t, kMemo), std::vector<ts::Variant>{v::C(typed)});
    ASSERT_TRUE(pumpUntil([&] { return form->blockCount() == 0; }));
    // the send reset the interval: the next key 29.9 seconds later sends nothing
    ASSERT_TRUE(focusOn(memo, form));
    now += 29900 - 7500;
    ASSERT_TRUE(typeKey(memo, 'z', form));
    pumpFor(50ms);
    EXPECT_EQ(t.count(wire::ZR_UPDATESERVERVALUE, kMemo), 2);
    closeForm(form, client, server);
}

TEST(TextEditorsSession, SimpleEditorAndColourPickerAnswerTheServer) {
    registerEntryHooks();
    Responder responder;
    std::atomic<int> editorValues{0};
    ts::Server server(responder.script(
        form({control(wire::ZR_CREATESIMPLEEDITOR, kEditor, 10, 120),
              control(wire::ZR_CREATEMULTIGET, kMemo, 140, 60),
              control(wire::ZR_CREATECOLORTRIANGLE, kPicker, 210, 200)}),
        memoServer(
            {{{kEditor, wire::ZR_SE_TEXTFORMAT, {f::Int(1)}},
              {kEditor, wire::ZR_SE_LOAD, {f::String("<p>linha <b>um</b></p><p>linha dois</p>")}},
              {kEditor, wire::ZR_SE_RETTEXT, {}}},
             {{kEditor, wire::ZR_SE_TEXTSTATUS, {}}},
             {{kPicker, wire::ZR_CT_SETSIZETRIANGLE, {f::Int(120), f::Int(110)}},
              {kPicker, wire::ZR_CT_SETCOLORINI, {f::Color(0x00FF8040)}},
              {kPicker, wire::ZR_CT_RETCOLOR, {}}}},
            [&](ts::Session& s, const ts::Message& m) {
                // the editor's value: the server asks for the picker's colour and the
                // editor's state (read by the client in its next exchange, the focus change)
                if (m.code == wire::ZR_UPDATEGETSERVERVALUE && m.objectId == kEditor && ++editorValues == 1) {
                    s.sendPack({{kPicker, wire::ZR_CT_RETCOLOR, {}}});
                    s.sendPack({{kEditor, wire::ZR_SE_TEXTBOLD, {}}, {kEditor, wire::ZR_SE_TEXTSTATUS, {}}});
                }
            })));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* form = activeForm<TColorTriangleHook>(client, kPicker);
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    TSimpleEditorHook* editorHook = hookOf<TSimpleEditorHook>(client, kEditor);
    TColorTriangleHook* pickerHook = hookOf<TColorTriangleHook>(client, kPicker);
    ASSERT_TRUE(editorHook && pickerHook);
    EXPECT_EQ(editorHook->createCode(), wire::ZR_CREATESIMPLEEDITOR);
    EXPECT_EQ(pickerHook->createCode(), wire::ZR_CREATECOLORTRIANGLE);
    TSimpleEditor* editor = editorHook->editor();
    TColorTriangle* picker = pickerHook->picker();
    ASSERT_TRUE(editor && picker);

    // the first focus change brings the server's requests
    ASSERT_TRUE(focusOn(editor, form));
    ASSERT_TRUE(focusOn(hookOf<TMultiGetHook>(client, kMemo)->editor(), form));
    ASSERT_TRUE(pumpUntil(
        [&] { return t.count(wire::ZR_RETURN, kEditor) == 2 && t.count(wire::ZR_RETURN, kPicker) == 1; }));
    // the answers, in order: the HTML, the status, the colour
    std::vector<int> answers;
    for (int i = t.find(wire::ZR_RETURN, kEditor); i >= 0; i = t.find(wire::ZR_RETURN, kEditor, i + 1))
        answers.push_back(i);
    ASSERT_EQ(answers.size(), 2u);
    const std::string html = t.fields(answers[0], "String").at(0).bytes;
    EXPECT_EQ(QString::fromLatin1(html.c_str()), editor->toHtml());
    EXPECT_NE(html.find("linha dois"), std::string::npos);
    const QFont font = editor->document()->defaultFont();
    const std::string family = font.family().toStdString();
    // The loaded text's size in points, rounded (the application's font is sized in pixels).
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / editor->logicalDpiY();
    ASSERT_GT(points, 0);
    const std::string size = std::to_string(qRound(points));
    EXPECT_EQ(t.fields(answers[1], "StringArray").at(0).items,
              (std::vector<std::string>{"", "", "", "0", size, family}));
    const int colourIni = t.find(wire::ZR_RETURN, kPicker);
    ASSERT_GE(colourIni, 0);
    EXPECT_EQ(t.fields(colourIni, "Color"), std::vector<ts::Field>{f::Color(0x00FF8040)});
    EXPECT_EQ(picker->triangle()->size(), QSize(120, 110));

    // the user types 255, 0, 0 and edits the editor; the value leaves as plain text with CR LF
    picker->red()->setValue(255);
    picker->green()->setValue(0);
    picker->blue()->setValue(0);
    ASSERT_TRUE(focusOn(editor, form));
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClick(editor, 'X');
    editor->moveCursor(QTextCursor::End);
    QTest::mouseClick(hookOf<TMultiGetHook>(client, kMemo)->editor()->viewport(), Qt::LeftButton, {},
                      QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kEditor) == 1; }));
    EXPECT_EQ(sentValues(t, kEditor), std::vector<ts::Variant>{v::C("Xlinha um\r\nlinha dois")});
    ASSERT_TRUE(pumpUntil(
        [&] { return t.count(wire::ZR_RETURN, kPicker) == 2 && t.count(wire::ZR_RETURN, kEditor) == 3; }));
    // pure red in the server's blue-green-red order
    const int colour = t.find(wire::ZR_RETURN, kPicker, colourIni + 1);
    EXPECT_EQ(t.fields(colour, "Color"), std::vector<ts::Field>{f::Color(0x000000FF)});
    const int status = t.find(wire::ZR_RETURN, kEditor, answers[1] + 1);
    EXPECT_EQ(t.fields(status, "StringArray").at(0).items.at(0), "T");
    closeForm(form, client, server);
}

TEST(TextEditorsSession, TheDemoServerReceivesTheMemosText) {
    registerEntryHooks();
    registerControlHooks();  // the demonstration holds the controls too
    ts::demo::Options options;
    ts::Server server(demoScript(options), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    SessionClient client(server.port());
    // null once the session ended (its end frees them)
    QPointer<TWindowHook> form = activeForm<TMultiGetHook>(client, ts::demo::kMemoField);
    ASSERT_TRUE(form) << server.wait(1s).text();
    QPointer<TMultiGet> memo = hookOf<TMultiGetHook>(client, ts::demo::kMemoField)->editor();
    QPointer<QWidget> window = form->widget();
    // docked at the top of the fields' column, across it
    EXPECT_EQ(memo->width(), ts::demo::kFieldsWidth);
    EXPECT_TRUE(window->isAncestorOf(memo));
    ASSERT_TRUE(focusOn(memo, form));
    QTest::keyClicks(memo, QStringLiteral("ol"));
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Aacute, Qt::NoModifier, QStringLiteral("\u00E1"));
    QApplication::sendEvent(memo, &accented);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("mundo"));
    QTest::keyClick(memo, Qt::Key_Tab);
    const std::string title =
        ts::demo::titleAfterEdit(options, ts::demo::kMemoField, v::C("ol\xE1\r\nmundo"));
    EXPECT_EQ(title, options.title + " - Notas: ol\xE1 / mundo");
    EXPECT_TRUE(pumpUntil([&] { return !window || window->windowTitle() == QString::fromLatin1(title.c_str()); },
                          kClientLimit) &&
                window)
        << (window ? window->windowTitle().toStdString() : "the session ended");
    closeForm(form, client, server);
}

} // namespace

}  // namespace entry_texteditors_session_test
