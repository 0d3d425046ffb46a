// The demonstration's browse on a real X server: a private Xvfb with the jwm window manager, the
// client on the xcb platform against the test server's demonstration, a click by xdotool through
// the XTEST extension. The first thing a newcomer may click is a row of the browse, before any
// scroll: the server answers the row's selection with the page, which must be the page the browse
// showed, with the clicked row current - not a page of one row. Each row in a fresh demonstration.
// Without Xvfb, jwm or xdotool the tests skip; under CI (CI=true) they fail with the tool's output.
#include "sessiontest.h"

#include "remote/controls/registration.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tbrowse.h"
#include "remote/windows/windowhook.h"
#include "tests/server/browsepages.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace b = ts::browse;
namespace demo = ts::demo;

// Against a server that answers at once and one at a distance, whose answers to what the client
// waits for come 150 ms late (the parameter).
class BrowseOnTheDesktop : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    // No session bus: without one the D-Bus library would launch a bus through the display.
    Desktop desktop{{.bus = DesktopOptions::Bus::None}};
};

// The first column of every row the browse shows.
std::vector<QString> codes(TBrowseBase* br) {
    std::vector<QString> out;
    for (int r = 0; r < br->rowCount() && r < int(br->data().rows.size()); ++r) {
        const auto& cells = br->data().rows[size_t(r)].cells;
        out.push_back(cells.empty() ? QString() : cells.front().text);
    }
    return out;
}

// A fresh demonstration; a real click on row `row` (from 0) of the browse's first page, in its
// "Nome" column: the row's selection reaches the server, and the browse keeps the whole page.
void firstClickOnRow(const Desktop& desktop, int row, int answerDelayMs) {
    registerEntryHooks();
    registerControlHooks();  // the demonstration holds controls of the controls library too
    ts::Script script;
    // a client starting on its own X display may be slow
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, {.answerDelayMs = answerDelayMs});
    ts::Server server(std::move(script), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    {
        SessionClient client(server.port());
        TWindowHook* form = nullptr;
        TCBrowseHook* hook = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (client.ended()) return true;
                form = qobject_cast<TWindowHook*>(client.session->findObjectHook(demo::kFormId));
                hook = qobject_cast<TCBrowseHook*>(client.session->findObjectHook(demo::kBrowse));
                return form && form->widget() && form->widget()->isVisible() && hook && hook->browse() &&
                       hook->browse()->rowCount() > 0 && form->blockCount() == 0;
            },
            60s) &&
                    !client.ended())
            << server.wait(1s).text();
        TCBrowse* br = hook->browse();
        // the form's first page, whole: the demonstration's browse has room for it
        ASSERT_GE(br->visibleRowCount(), demo::kBrowsePageRows);
        std::vector<QString> page;
        for (int r = 1; r <= demo::kBrowsePageRows; ++r) page.push_back(QString::fromStdString(b::Pager::text(r, 1)));
        ASSERT_EQ(codes(br), page);
        ASSERT_EQ(br->currentRow(), 0);
        ASSERT_TRUE(desktop.activate(form->widget()));
        ASSERT_TRUE(pumpUntil([&] { return form->blockCount() == 0; }, 20s));
        const QPoint at(br->columnViewportPosition(1) + 10, br->rowViewportPosition(row) + br->rowHeight(row) / 2);
        // clicked again should the window manager have let the click go by
        for (int attempt = 0; attempt < 3 && br->currentRow() != row; ++attempt) {
            const unsigned holds = form->holdsStarted();
            desktop.click(br->viewport(), at);
            // the selection waits for the server's answer, which follows the page
            pumpUntil([&] { return form->holdsStarted() > holds && form->blockCount() == 0; }, 20s);
        }
        EXPECT_EQ(br->currentRow(), row);
        EXPECT_EQ(codes(br), page) << "the page after the click: " << br->rowCount() << " rows from \""
                                   << (br->rowCount() > 0 ? codes(br).front().toStdString() : std::string()) << "\"";
        // the session ends with the form's close
        ASSERT_TRUE(pumpUntil([&] { return form->blockCount() == 0; }, 20s));
        form->widget()->close();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 30s));
    }
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    std::vector<std::string> requests;
    for (const std::string& line : r.log)
        if (line.rfind("demo: browse", 0) == 0) requests.push_back(line);
    const std::string selected = "demo: browse at record " + std::to_string(row + 1) + ", a page of " +
                                 std::to_string(demo::kBrowsePageRows) + " rows from record 1";
    ASSERT_FALSE(requests.empty()) << "no request of the browse reached the server";
    EXPECT_EQ(requests.front(), selected);
}

TEST_P(BrowseOnTheDesktop, TheFirstClickOnTheSecondRowKeepsThePage) { firstClickOnRow(desktop, 1, GetParam()); }

TEST_P(BrowseOnTheDesktop, TheFirstClickOnThePagesLastRowKeepsThePage) {
    firstClickOnRow(desktop, demo::kBrowsePageRows - 1, GetParam());
}

INSTANTIATE_TEST_SUITE_P(AnswerDelay, BrowseOnTheDesktop, ::testing::Values(0, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return "Answer" + std::to_string(info.param) + "ms"; });

}  // namespace
