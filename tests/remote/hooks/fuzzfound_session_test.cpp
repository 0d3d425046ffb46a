// Faults the message fuzzer (tests/fuzz/session_fuzz.cpp) found in long runs, each replayed through
// a real session against the test server: the client refuses or bounds the value with a log line,
// answers the next question and the session goes on.
#include "hostilesession.h"

#include "remote/controls/radiobuttons.h"
#include "remote/entry/multiget.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace hooks_fuzzfound_session_test {

namespace {

using namespace hostile;

// A control's label: laying out a caption costs its length on every size hint, and one of 64 KiB
// held the session for more than the fuzzer's second. A caption is cut at 4,096 characters; a
// font of any size and a text of separators only are taken.
TEST(FuzzFoundSession, LabelCaptionIsBoundedAndExtremeFontsAreTaken) {
    constexpr uint16_t kButton = 300;
    const std::string longText(64 * 1024, 'A');
    HostileRun run(form({control(wire::ZR_CREATEBUTTON, kButton)}), {
        {{kButton, wire::ZR_SETLABEL, {f::String("Rotulo;0;Sans;2147483647;1;0;0;0")}}},
        {{kButton, wire::ZR_SETLABEL, {f::String(longText + ";1;dummy;0;0;0;0;0")}}},
        {{kButton, wire::ZR_SETLABEL, {f::String("2147483647;-2147483648;0;-1;2147483647;-2147483648;0")}}},
        {{kButton, wire::ZR_SETLABEL, {f::String(std::string(64 * 1024, ';'))}}},
        {{kButton, wire::ZR_SETLABEL, {f::String(longText + ";0;Sans;2147483647;1;1;0;0")}}},
    });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* hook = qobject_cast<TObjectHook*>(c->session->findObjectHook(kButton));
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(hook->companionLabel(), nullptr);
    EXPECT_EQ(hook->companionLabel()->text(), QString(4096, QLatin1Char('A')));
    EXPECT_TRUE(run.end(*c));
}

// A radio group's bounds: its width grows by two, and its height is the options' height times their
// count, which overflowed once a tall group held more than 65,535 options; taking such a list down
// again held the session for more than 20 s. A group takes at most 10,000 options (a longer list is
// refused and the options stay), and its sizes are taken in 64 bits.
TEST(FuzzFoundSession, RadioGroupBoundsAtTheExtremesStayWithinAWidget) {
    constexpr uint16_t kRadio = 301;
    const std::vector<std::string> most(size_t(TRadMenu::kMaxOptions), "Opcao");
    const std::vector<std::string> tooMany(70000, "Opcao");
    HostileRun run(form({control(wire::ZR_CREATERADIOBUTTON, kRadio)}), {
        {bounds(kRadio, 10, 10, 32767, 32767), bounds(kRadio, 10, 10, -32768, -32768)},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList(most)}}},
        {bounds(kRadio, 10, 10, 32767, 32767)},
        {bounds(kRadio, 10, 10, -32768, -32768)},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList({"Um", "Dois", "Tres"})}}},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList(tooMany)}}},
        {bounds(kRadio, 10, 10, 120, 21)},
    });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* hook = qobject_cast<TRadioButtonHook*>(c->session->findObjectHook(kRadio));
    ASSERT_NE(hook, nullptr);
    TRadMenu* radio = hook->menu();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->items().size(), 3);
    // The last bounds, a real screen's, are taken as they come.
    EXPECT_EQ(radio->itemHeight(), 19);
    EXPECT_EQ(radio->width(), 122);
    EXPECT_EQ(radio->height(), 19 * 3);
    EXPECT_TRUE(run.end(*c));
}

// A radio group's options: the group was sized at each option added, and each size laid the whole
// column out again, so a list of 10,000 options held the session for more than the fuzzer's second.
// Shown one by one inside a shown group, each option also laid the column out again (a whole list
// took over a minute under the sanitizers). The options of a list are sized and laid out together.
TEST(FuzzFoundSession, RadioOptionsOfAWholeListAreLaidOutOnce) {
    constexpr uint16_t kRadio = 304;
    // The form is shown as soon as the group exists (a hidden group is laid out only when shown);
    // then the group's resizes are counted.
    struct ResizeCounter : QObject {
        int resizes = 0;
        bool shown = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* radio = qobject_cast<TRadMenu*>(watched);
            if (!radio) return false;
            if (!shown) {
                shown = true;
                radio->window()->show();
            }
            if (event->type() == QEvent::Resize) ++resizes;
            return false;
        }
    } counter;
    const std::vector<std::string> most(size_t(TRadMenu::kMaxOptions), "Opcao");
    HostileRun run(form({control(wire::ZR_CREATERADIOBUTTON, kRadio)}), {
        {bounds(kRadio, 10, 10, 120, 21)},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList(most)}}},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList(most)}}},
        {{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList({})}}},
    });
    HostileClient c(run);
    // (the session's messages run once the test pumps)
    qApp->installEventFilter(&counter);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    qApp->removeEventFilter(&counter);
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* hook = qobject_cast<TRadioButtonHook*>(c->session->findObjectHook(kRadio));
    ASSERT_NE(hook, nullptr);
    TRadMenu* radio = hook->menu();
    ASSERT_NE(radio, nullptr);
    // A handful of resizes (the bounds, the show, one per list), not one per option; an empty list
    // leaves no option and the last height.
    EXPECT_TRUE(radio->isVisible());
    EXPECT_LT(counter.resizes, 20);
    EXPECT_EQ(radio->items().size(), 0);
    EXPECT_EQ(radio->height(), TRadMenu::kItemHeight * TRadMenu::kMaxOptions);
    EXPECT_TRUE(run.end(*c));
}

// A memo the server adds to again and again: each addition showed the whole text anew and measured
// every line of it, so a long run of additions slowed with each one until a single message held the
// session for seconds. An addition now goes at the end of what is shown; the text, the cursor at
// the start of the last line and the scroll bars are what showing the whole would give.
TEST(FuzzFoundSession, MemoAdditionsGoAtTheEndOfWhatIsShown) {
    constexpr uint16_t kMemo = 302;
    constexpr int kAdditions = 400;
    const std::string line(2000, 'x');
    std::vector<Pack> steps;
    std::string expected;
    for (int i = 0; i < kAdditions; ++i) {
        // lines of their own, a line joined to the last one, CR LF and bare LF
        const std::string added = (i % 3 == 0 ? std::string("\r\n") : i % 3 == 1 ? std::string("\n") : std::string()) +
                                  std::to_string(i) + line;
        expected += added;
        steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String(added)}}});
    }
    HostileRun run(form({control(wire::ZR_CREATEMULTIGET, kMemo)}), steps);
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c, std::chrono::seconds(300))) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* hook = qobject_cast<TObjectHook*>(c->session->findObjectHook(kMemo));
    ASSERT_NE(hook, nullptr);
    auto* memo = qobject_cast<TCustomMultiGet*>(hook->widget());
    ASSERT_NE(memo, nullptr);
    QString shown = QString::fromLatin1(expected.c_str());
    shown.remove(QLatin1Char('\r'));
    EXPECT_EQ(memo->toPlainText(), shown);
    EXPECT_EQ(memo->textCursor().position(), memo->document()->lastBlock().position());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(memo->document()->isModified());
    EXPECT_FALSE(memo->document()->isUndoAvailable());
    EXPECT_TRUE(run.end(*c));
}

// A memo the server adds to without line ends: a line is laid out whole at every change, and one
// grown by additions of 64 KiB toward the memo's megabyte held the session for seconds at each
// addition. An addition that would leave a line longer than 65,536 characters is refused whole
// (the value and what is shown stay); additions that start a new line go on.
TEST(FuzzFoundSession, MemoAdditionsMakingAnOverlongLineAreRefused) {
    constexpr uint16_t kMemo = 303;
    const std::string full(kMultiGetAddedLineLimit, ';');
    const std::string other(kMultiGetAddedLineLimit, 'A');
    std::vector<Pack> steps;
    steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String(full)}}});
    for (int i = 0; i < 20; ++i) steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String(full)}}});
    steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String("x")}}});
    steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String("\r\n" + other)}}});
    steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String("Fim\r\n")}}});
    steps.push_back({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String("\r\nFim")}}});
    HostileRun run(form({control(wire::ZR_CREATEMULTIGET, kMemo)}), steps);
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c, std::chrono::seconds(300))) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* hook = qobject_cast<TMultiGetHook*>(c->session->findObjectHook(kMemo));
    ASSERT_NE(hook, nullptr);
    auto* memo = qobject_cast<TCustomMultiGet*>(hook->widget());
    ASSERT_NE(memo, nullptr);
    const std::string expected = full + "\r\n" + other + "\r\nFim";
    QString shown = QString::fromLatin1(expected.c_str());
    shown.remove(QLatin1Char('\r'));
    // Compared whole, reported by length (the texts are megabytes when the additions are taken).
    EXPECT_TRUE(memo->toPlainText() == shown) << memo->toPlainText().size() << " characters shown";
    ASSERT_EQ(hook->serverValue().type(), 'C');
    const std::string value = hook->serverValue().asString();
    EXPECT_TRUE(value == expected) << value.size() << " characters in the value";
    EXPECT_FALSE(memo->document()->isModified());
    EXPECT_TRUE(run.end(*c));
}

}  // namespace

}  // namespace hooks_fuzzfound_session_test
