// The report printer's print dialog with real X input: a private Xvfb with the jwm window manager,
// the client on the xcb platform, a real session against the test server printing to the PDF queue
// of a private CUPS spooler. The server's SETUP opens the dialog; the user activates it and cancels
// it with Escape, a click on its Cancel button or the window manager's close (alt+F4), or accepts
// it with Return. The server reads the cancelled answer and no dialog is left, and the next report,
// beginning with its page, prints; the accepted report prints on the printer the dialog set up.
#include "reportsession.h"

#include "tests/support/desktop.h"

#include <QDialogButtonBox>
#include <QPrinter>
#include <QPushButton>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace reportsession;

// A session on a desktop of its own: the desktop comes before the session's application, which
// takes its display. A loaded machine may start the client on it slowly, and the window manager's
// activation and the keys may take seconds while the dialog keeps the client quiet.
struct ReportOnTheDesktop : ReportSession {
    Desktop desktop;
    ReportOnTheDesktop() { patience = std::chrono::seconds(60); }
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
        ReportSession::SetUp();
    }
};

enum class User { Escape, CancelButton, Return, Close };

// What the user does in the shown dialog: it is made the active window, then gets the real key or
// click. False (with the reason) when the window manager never made it active.
bool act(const Desktop& desktop, QPrintDialog* dialog, User user, std::string& why) {
    if (!desktop.activate(dialog)) {
        why = "the dialog never became the active window (active: " + desktop.activeWindow() + ")";
        return false;
    }
    switch (user) {
    case User::Escape: desktop.key("Escape"); break;
    case User::Return: desktop.key("Return"); break;
    case User::Close: desktop.key("alt+F4"); break;  // jwm's own key for closing the active window
    case User::CancelButton: {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
        if (!cancel || !cancel->isVisible()) {
            why = "the dialog has no Cancel button";
            return false;
        }
        desktop.click(cancel);
        break;
    }
    }
    return true;
}

TEST_F(ReportOnTheDesktop, TheUsersKeysAndClicksEndThePrintDialog) {
    struct Case {
        const char* what;
        User user;
        bool accepts;
        const char* word;  // the text of the report that follows (or of the accepted one)
    };
    const Case cases[] = {
        {"Escape", User::Escape, false, "DepoisDoEscape"},
        {"a click on Cancel", User::CancelButton, false, "DepoisDoCancelar"},
        {"Return", User::Return, true, "Aceito"},
        {"the window manager's close", User::Close, false, "DepoisDeFechar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const std::vector<int> answer = setupAnsweredBy([&](QPrintDialog* dialog) {
            if (!act(desktop, dialog, c.user, why)) dialog->reject();
        });
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_EQ(answer.size(), 7u);
        EXPECT_TRUE(Robot::shown<QPrintDialog>().empty());
        if (c.accepts) {
            EXPECT_EQ(answer[0], 1);
            EXPECT_EQ(answer[1], 0);  // all pages
            EXPECT_EQ(answer[2], 0);
            ASSERT_NE(hook()->printer(), nullptr);
            QPrinter* p = hook()->printer();
            EXPECT_EQ(std::vector<int>(answer.begin() + 3, answer.end()),
                      (std::vector<int>{p->width(), p->height(), p->widthMM(), p->heightMM()}));
            EXPECT_EQ(p->printerName().toStdString(), kQueue);
        } else {
            EXPECT_EQ(answer, (std::vector<int>{0, 0, 0, -1, -1, -1, -1}));
            EXPECT_EQ(hook()->printer(), nullptr);  // the cancelled report is over
            EXPECT_TRUE(output(std::chrono::milliseconds(1000)).empty());
        }
        // The next report (or the accepted one) begins directly with its one page, and prints.
        EXPECT_EQ(sendPage(1, 1, 1, std::string("BP\nSY\t100\t100\t") + c.word + "\n"), 1);
        const std::string pdf = output();
        ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
        EXPECT_EQ(cupstest::info(pdf)["Pages"], "1");
        EXPECT_NE(findWord(cupstest::words(pdf), 1, c.word), nullptr);
    }
}

}  // namespace
