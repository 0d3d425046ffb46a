#pragma once
// What the report printer's session tests share: the server's report messages, and a session
// against the test server whose report printer prints to the PDF queue of the program's private
// CUPS spooler, with the print dialog's answer as the server reads it.
#include "printserver.h"
#include "robot.h"

#include "remote/printing/registration.h"
#include "remote/printing/reportprinter.h"
#include "tests/support/cups.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reportsession {

namespace f = ts::f;

inline const char* const kQueue = "lfpdf";
constexpr const char* kSizes = "Int Int Int Int";
constexpr const char* kSetupAnswer = "Boolean Int Int Int Int Int Int";

inline ts::Message setup() {
    return {1, wire::ZR_REPORTPRINTSETUP, {}};
}
inline ts::Message pageSize() {
    return {1, wire::ZR_REPORTPRINTGETPAGESIZE, {}};
}
inline ts::Message landscape(bool on) {
    return {1, wire::ZR_REPORTPRINTSETLANDSCAPE, {f::Boolean(on)}};
}
inline ts::Message image(const std::string& bytes) {
    return {1, wire::ZR_REPORTPRINTSENDIMAGE, {f::BinaryBuffer(bytes)}};
}
inline ts::Message page(int n, int first, int last, const std::string& block) {
    return {1,
            wire::ZR_REPORTPRINTPAGE,
            {f::Int(n), f::Int(first), f::Int(last), f::BinaryBuffer(block), f::Boolean(false)}};
}

inline std::vector<int> integers(const std::vector<ts::Field>& fields) {
    std::vector<int> out;
    for (const auto& x : fields)
        out.push_back(static_cast<int>(x.integer));
    return out;
}

inline const cupstest::Word* findWord(const std::vector<cupstest::Word>& words, int page, const std::string& text) {
    for (const auto& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

struct ReportSession : ::testing::Test {
    PrintServer printServer;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    // How long the server waits for the client to connect and for its next message: the print
    // dialog keeps the client quiet while it is up, and a sanitizer build on a loaded machine may
    // take many seconds to start, or to show and end the dialog.
    std::chrono::milliseconds patience{kClientLimit};

    void SetUp() override {
        cupstest::Spooler& spooler = cupstest::spooler({{kQueue, "A4"}});
        if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
        registerPrintingHooks();
        printServer.quiet = patience;
        server = std::make_unique<ts::Server>(printServer.script(), ts::Server::Options{.acceptWithin = patience});
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        ASSERT_TRUE(pumpUntil([&] { return !printServer.transcript.messages().empty(); }, kClientLimit))
            << server->wait(1s).text();
    }
    void TearDown() override { endSession(); }
    void endSession() {
        if (!server) return;
        printServer.finish();
        if (client) pumpUntil([&] { return client->ended(); }, kClientLimit);
        client.reset();
        server->wait(kClientLimit);
        server.reset();
    }

    TReportPrinterHook* hook() const {
        return client->session
                   ? qobject_cast<TReportPrinterHook*>(client->session->subHook(TTerminalMessageHook::ReportPrinter))
                   : nullptr;
    }
    std::vector<int> ask(ts::Message m, const char* kinds) {
        EXPECT_TRUE(printServer.exchange({std::move(m)}));
        return integers(printServer.lastAnswer(kinds));
    }
    // The PAGE answer: whether the page was drawn.
    int sendPage(int n, int first, int last, const std::string& block) {
        return ask(page(n, first, last, block), "Boolean").at(0);
    }
    // SETUP, and what the user does in the print dialog it opens once the dialog is shown (the
    // dialog runs its own loop, so the user acts from the robot's timer); the answer the server read.
    // A dialog the user's action did not end is a failure, and is rejected after a while: its loop
    // would otherwise hold the test for good.
    std::vector<int> setupAnsweredBy(std::function<void(QPrintDialog*)> user) {
        Robot robot;
        std::chrono::steady_clock::time_point acted;
        robot.then([user, &acted] {
            auto dialogs = Robot::shown<QPrintDialog>();
            if (dialogs.empty()) return false;
            user(dialogs[0]);
            acted = std::chrono::steady_clock::now();
            return true;
        });
        robot.then([&acted] {
            auto dialogs = Robot::shown<QPrintDialog>();
            if (dialogs.empty()) return true;
            if (std::chrono::steady_clock::now() - acted < kClientLimit) return false;
            ADD_FAILURE() << "the print dialog is still up after the user's action";
            dialogs[0]->reject();
            return true;
        });
        return ask(setup(), kSetupAnswer);
    }
    // SETUP with the dialog accepted or cancelled by the user (Escape, through the dialog's own key
    // handling). `from` and `to` set: the user chose that page range.
    std::vector<int> setupAnswer(bool accept, int from = 0, int to = 0) {
        return setupAnsweredBy([accept, from, to](QPrintDialog* dialog) {
            if (from > 0) {
                auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
                auto* fromBox = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
                auto* toBox = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
                if (!range || !fromBox || !toBox) {
                    ADD_FAILURE() << "the dialog's page range is not found";
                } else {
                    range->setChecked(true);
                    toBox->setValue(to);
                    fromBox->setValue(from);
                }
            }
            if (accept)
                dialog->accept();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
    }
    std::string output(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return cupstest::spooler().takeOutput(kQueue, limit);
    }
};

}  // namespace reportsession
