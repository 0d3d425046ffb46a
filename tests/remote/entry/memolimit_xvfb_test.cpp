// The multi-line field filled to its limit as a person fills it, on a real X server (a private Xvfb
// with jwm, the client on the xcb platform, clicks and keys pressed by xdotool): the user clicks
// into the field and presses Ctrl+V again and again with a large text on the clipboard, until the
// field holds more than it may. The field cuts the text with its message (a real message box, which
// the user closes with Return), the session goes on, and when the user leaves the field with Tab
// the server receives the text that stayed. One field gets lines of text, the other one word with
// no space in it (whose layout once held the window for minutes); the time from each key to the
// text in the field is printed. Without Xvfb, jwm or xdotool the test skips; under CI (CI=true) it
// fails with the tool's output.
#include "entrysession.h"

#include "lib_base/bounds.h"
#include "remote/app/userboxes.h"
#include "remote/entry/multiget.h"
#include "remote/entry/registration.h"
#include "remote/windows/messagebox.h"
#include "boxanswer.h"
#include "robot.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// This file's names in a namespace of its own (the unity build joins test files).
namespace memolimit_xvfb_test {

namespace {

constexpr uint16_t kLinesMemo = 401, kWordMemo = 402, kAfter = 403;
const QString kCutMessage = QStringLiteral(
    "O texto a ser inserido ultrapassa o limite m\u00E1ximo do campo, e por este motivo foi cortado, por favor "
    "reformule o texto.");

// What the field keeps of `whole`, as the limit reads (written here apart from the client): its
// longest start of at most 1,048,576 characters whose value, with CR LF line ends, fits the
// 1,048,575 bytes a value holds (one byte a character: the texts here are ASCII).
std::string keptValue(const QString& whole) {
    std::string out;
    const qsizetype most = std::min<qsizetype>(whole.size(), 0x100000);
    for (qsizetype i = 0; i < most; ++i) {
        const char c = char(whole.at(i).unicode());
        const size_t bytes = c == '\n' ? 2 : 1;
        if (out.size() + bytes > size_t(lfbounds::kMaxTextBytes)) break;
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

QString shownOf(const std::string& value) {
    QString out = QString::fromLatin1(value.data(), qsizetype(value.size()));
    out.remove(QLatin1Char('\r'));
    return out;
}

struct Row {
    const char* name;
    uint16_t memo;
    QString clipboard;
};

TEST(MemoLimitXvfb, PastingBeyondTheLimitCutsWithTheMessageAndTheCutTextIsSent) {
    Desktop desktop({.bus = DesktopOptions::Bus::None, .pumped = true});
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    registerEntryHooks();
    QString lines;
    for (int i = 0; lines.size() < 400000; ++i) lines += QStringLiteral("Linha %1 do memorando colado\n").arg(i, 6, 10, QLatin1Char('0'));
    const Row rows[] = {{"lines of text", kLinesMemo, lines}, {"one word", kWordMemo, QString(400000, QLatin1Char('w'))}};

    using formsession::placed;
    const auto& kForm = formsession::kForm;
    std::vector<std::vector<ts::Message>> controls{
        placed(wire::ZR_CREATEMULTIGET, kLinesMemo, kForm, kForm, QRect(10, 10, 300, 100)),
        placed(wire::ZR_CREATEMULTIGET, kWordMemo, kForm, kForm, QRect(10, 120, 300, 100)),
        placed(wire::ZR_CREATEGET, kAfter, kForm, kForm, QRect(10, 230, 200, 24),
               {{kAfter, wire::ZR_SETPICTURE, {ts::f::String("XXXXXXXX")}}})};
    std::vector<ts::Message> form = entrysession::form(controls);
    form.insert(form.begin() + 4, {kForm, wire::ZR_SETBOUNDS,
                                   {ts::f::Boolean(false), ts::f::Coords(20), ts::f::Coords(40), ts::f::Coords(400),
                                    ts::f::Coords(320)}});
    Responder responder;
    responder.quiet = std::chrono::seconds(90);
    ts::Server::Options slow;
    slow.acceptWithin = std::chrono::seconds(60);
    ts::Server server(responder.script(form, formsession::answer), slow);
    server.start();
    SessionClient client(server.port());
    // The program's own message box, as the user sees it (the recorder of the tests answers none).
    setBoxShower({});
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Transcript& t = responder.transcript;
    TWindowHook* hook = formsession::activeForm(client, [&] { return hookOf<TMultiGetHook>(client, kWordMemo); });
    ASSERT_TRUE(hook) << "the form did not come";
    ASSERT_TRUE(desktop.activate(hook->widget()));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QPointer<TMultiGet> memo = hookOf<TMultiGetHook>(client, row.memo)->editor();
        ASSERT_TRUE(memo);
        desktop.click(memo);
        ASSERT_TRUE(pumpUntil([&] { return !memo || memo->hasFocus(); }, kClientLimit) && memo);
        ASSERT_TRUE(formsession::settled(hook));
        QApplication::clipboard()->setText(row.clipboard);
        // The box runs its own loop inside the key's handling: the user's answer comes from the robot.
        QString boxText;
        bool answered = false;
        std::string failure;
        Robot robot;
        robot.then([&] {
            auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return false;
            boxText = box->textLabel()->text();
            if (!desktop.activate(box)) failure = "the message could not be activated";
            else desktop.key("Return");
            answered = true;
            return true;
        });
        robot.then(returnAgainUntilAnswered(desktop, failure, "Return did not close the message"));
        QString whole;
        // Ctrl+V until the field holds more than it may: the message comes, and the user closes it.
        for (int paste = 1; paste <= 4 && !answered; ++paste) {
            QElapsedTimer clock;
            double shownAfter = -1;
            const QMetaObject::Connection changed = QObject::connect(memo, &QTextEdit::textChanged, [&] {
                if (shownAfter < 0) shownAfter = double(clock.elapsed()) / 1000;
            });
            clock.start();
            desktop.key("ctrl+v");
            ASSERT_TRUE(pumpUntil([&] { return !memo || shownAfter >= 0; }, kClientLimit) && memo)
                << "paste " << paste << " changed nothing";
            QObject::disconnect(changed);
            std::printf("%s: paste %d in the field %.3f s after the key\n", row.name, paste, shownAfter);
            whole += row.clipboard;
        }
        ASSERT_TRUE(pumpUntil([&] { return robot.finished(); }, kClientLimit)) << "the message did not come or stayed";
        EXPECT_TRUE(answered);
        EXPECT_TRUE(failure.empty()) << failure;
        // (the box breaks its long lines itself)
        EXPECT_EQ(boxText.simplified().toStdString(), kCutMessage.toStdString());
        // What stayed: the start of all that was pasted, within the limit.
        const std::string kept = keptValue(whole);
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->toPlainText().size(), shownOf(kept).size());
        EXPECT_TRUE(memo->toPlainText() == shownOf(kept));
        // Leaving the field sends what stayed.
        const size_t sentBefore = entrysession::sentValues(t, row.memo).size();
        ASSERT_TRUE(desktop.activate(memo));
        // The key may meet a window still laying out the text that stayed (many seconds on a busy
        // machine): the field has left the focus once the key was taken, and the value goes then.
        // A key the window system let pass is pressed again.
        const auto left = [&] { return !memo || memo->window()->focusWidget() != memo; };
        for (int attempt = 0; attempt < 3 && !left(); ++attempt) {
            desktop.key("Tab");
            pumpUntil(left, kClientLimit);
        }
        ASSERT_TRUE(memo && left()) << "the field kept the focus";
        ASSERT_TRUE(pumpUntil([&] { return entrysession::sentValues(t, row.memo).size() > sentBefore; }, kClientLimit))
            << "nothing sent on leaving the field";
        const ts::Variant sent = entrysession::sentValues(t, row.memo).back();
        EXPECT_EQ(sent.type, 'C');
        EXPECT_EQ(sent.text.size(), kept.size());
        EXPECT_TRUE(sent.text == kept) << "the value sent is not the text that stayed";
        std::printf("%s: %zu bytes sent (%lld characters shown)\n", row.name, sent.text.size(),
                    static_cast<long long>(memo ? memo->toPlainText().size() : -1));
    }
    // The session goes on: the form closes as usual and the session ends.
    formsession::closeForm(hook, client, server);
}

}  // namespace

}  // namespace memolimit_xvfb_test
