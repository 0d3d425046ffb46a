#pragma once
// What the desktop tests of this folder share: the fixture that puts them on the private desktop,
// the names of their server distances, the demonstration's script and log, and the wait box.
#include "remote/windows/waitdialogs.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/qtpump.h"
#include "tests/support/unavailable.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

// A row on the private desktop; the row cannot run where the desktop could not be had.
template <class Param>
class OnTheDesktop : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// A row's name for the server's distance.
inline std::string delayName(int ms) { return "Delay" + std::to_string(ms); }

// The wait box ("Processando") while it is up.
inline TMsgRunDlg* waitBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TMsgRunDlg*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// The demonstration's script, each message the server receives handed to `onReceived`.
inline ts::Script demoScript(ts::demo::Options options, std::function<void(const ts::Received&)> onReceived) {
    options.onReceived = std::move(onReceived);
    ts::Script s;
    // a test may wait kClientLimit for what does not come: the server waits longer for the client
    s.timeout(3 * kClientLimit).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(s, options);
    return s;
}

// The demonstration's server once it has ended: its failure, if any, and its own log lines.
inline std::string demoLog(ts::Server& server) {
    const ts::Result r = server.wait(std::chrono::seconds(10));
    std::string out = r.ok ? std::string() : r.text();
    for (const std::string& line : r.log)
        if (line.rfind("demo: ", 0) == 0) out += line + "\n";
    return out;
}

}  // namespace
