// The local commands through real sessions against the test server: every code of the command
// table, the chart list on a control's widget, the serial-port support library (a stand-in), a
// real program waited for, the mail opener, the debug lines, and the printers of a private CUPS
// spooler. Answers are decoded by the server's own codec.
#include "execsession.h"

#include "platform/dynlib.h"
#include "platform/serverpath.h"
#include "remote/app/tapplication.h"
#include "remote/controls/chartlist.h"
#include "tests/support/cups.h"
#include "tests/support/unavailable.h"

#include <QLabel>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_exec_session_test {

namespace {

using namespace execsession;
using V = std::vector<std::string>;

// A scratch folder, removed afterwards.
struct Scratch {
    std::string dir;
    Scratch() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-exec-XXXXXX";
        dir = ::mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        ::chmod((dir + "/" + name).c_str(), mode);
    }
};

// Debug output lines while it lives.
struct DebugLines {
    static inline std::vector<std::string>* lines = nullptr;
    std::vector<std::string> mine;
    QtMessageHandler previous;
    DebugLines() {
        lines = &mine;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg && lines && text.startsWith("ShowAbout")) lines->push_back(text.toStdString());
        });
    }
    ~DebugLines() {
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
};

// The codes without an action or outside the table, the speech codes, missing parameters, the
// mail opener, the debug lines, the ports of the device table and the office event.
TEST(ExecInClient, TheCommandTable) {
    Scratch scratch;
    scratch.write("lp", "");
    scratch.write("serial", "");
    platform::DriveTable table;
    for (int i = 1; i <= 9; ++i) {
        table.set("lpt" + std::to_string(i), i == 1 ? scratch.dir + "/lp" : scratch.dir + "/no-lp");
        table.set("com" + std::to_string(i), i == 2 ? scratch.dir + "/serial" : scratch.dir + "/no-serial");
    }
    std::vector<QString> mail;
    setMailOpener([&](const QString& address) { mail.push_back(address); });
    DebugLines debug;
    std::vector<QStringList> events;

    ExecSession s;
    ASSERT_TRUE(s.run(
        {
            {100, {}},
            {201, {}},
            {202, {z("um"), std::string("d\0s\0", 4), ""}},
            {204, {}},
            {308, {}},
            {417, {}},
            {99, {z("x")}},
            {1000, {}},
            {400, {z("OfficeEvent"), z("a"), z("b c")}},
            {501, {}},
            {505, {z("x")}},
            {500, {}},
            {303, {z("0")}},
        },
        [&](SessionClient&) {
            platform::setDriveTable(table);  // after the settings, whose section "drives" sets the table
            QObject::connect(application(), &TApplication::signalTAxFormEvent,
                             [&](const QStringList& list) { events.push_back(list); });
        }));
    setMailOpener({});
    platform::setDriveTable({});
    const std::vector<V> expected = {{}, {}, {}, {"LPT1:", "COM2:"}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.answer(i), expected[i]) << "request " << i;
    EXPECT_EQ(mail, std::vector<QString>{"mailto:"});
    EXPECT_EQ(debug.mine, (V{"ShowAbout  - 0 -  um", "ShowAbout  - 1 -  d", "ShowAbout  - 2 -  "}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (QStringList{"a", "b c"}));
    // the failures: ERR0007 with the code, in order; the unknown codes raise nothing
    EXPECT_EQ(s.boxes(), (V{err7(501), err7(505), err7(500), err7(303)}));
}

// Codes 300 to 307 reach the session's chart list: a chart on the label and one on the form, none
// for an id without an object hook or without an object.
TEST(ExecInClient, ChartsOnTheWidgetsOfControls) {
    ExecSession s;
    ASSERT_TRUE(s.run({
        {300, {z("401"), z("3")}},
        {300, {z("100"), z("2")}},
        {300, {z("555"), z("1")}},
        {300, {z("1"), z("1")}},
        {303, {z("0"), z("12.5"), z("Jan"), z("2"), z("0")}},
        {303, {z("0"), z("7"), z("Fev"), z("1"), z("0")}},
        {304, {z("0"), z("1")}},
        {305, {z("0"), z("5"), z("6"), z("105"), z("206"), z("4")}},
        {306, {z("0"), z("1")}},
        {307, {z("0"), z("2")}},
        {302, {z("1")}},
        {301, {z("1")}},
    }));
    const std::vector<V> expected = {{"0"}, {"1"}, {"-1"}, {"-1"}, {}, {}, {}, {}, {}, {}, {}, {}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.answer(i), expected[i]) << "request " << i;
    TClientChartList* list = s.client->session->chartList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    TSimpleKDChart* chart = list->chart(0);
    auto* label = dynamic_cast<TObjectHook*>(s.client->session->findObjectHook(kLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(chart->parentWidget(), label->widget());
    ASSERT_EQ(chart->series().count(0), 1u);
    const auto& points = chart->series().at(0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].value, 12.5);
    EXPECT_EQ(points[0].label, "Jan");
    EXPECT_EQ(points[1].colourIndex, 1);
    EXPECT_EQ(chart->scale(), 1);
    EXPECT_EQ(chart->visiblePoints(), 4);
    EXPECT_EQ(chart->geometry(), QRect(6, 5, 200, 100));
    EXPECT_TRUE(s.boxes().empty());
}

// Codes 309 to 368 call the serial-port support library (a stand-in beside the program) with the
// code as procedure and parameter 0 without its NUL as input; a failure inside is ERR0007.
TEST(ExecInClient, SerialSupportCalls) {
    ExecSession s;
    ASSERT_TRUE(s.run({
        {309, {z("a,b")}},
        {368, {}},
        {310, {z("throw")}},
    }));
    EXPECT_EQ(s.answer(0), (V{"a", "b"}));
    EXPECT_EQ(s.answer(1), (V{"a", "b"}));  // no new input: the library's lines of before
    EXPECT_EQ(s.answer(2), V{});
    EXPECT_EQ(s.boxes(), V{err7(310)});
    void* library = ::dlopen((platform::applicationFolder() + "libvurur32ore.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(::dlsym(library, "fakeserial_log"));
    ASSERT_NE(log, nullptr);
    const std::string calls = log();
    ::dlclose(library);
    EXPECT_EQ(calls.find("in(a,b);do(309);"), 0u) << calls;
    EXPECT_NE(calls.find("do(368);"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("in(", 1), calls.find("in(throw);")) << calls;  // 368 handed over no input
}

// Code 500 starts a real program (found on PATH, ".exe" dropped) and answers once it has ended;
// a missing program answers the Windows error number.
TEST(ExecInClient, RunningAProgramWaitsForItsEnd) {
    Scratch scratch;
    const std::string done = scratch.dir + "/fim.txt";
    scratch.write("devagar", "#!/bin/sh\nsleep 0.4\necho \"$1\" > '" + done + "'\n", 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (scratch.dir + ":" + path).c_str(), 1);
    ExecSession s;
    const bool ran = s.run({
        {500, {z("devagar.exe \"um arg\""), z("1")}, [&] { return readText(done); }},
        {500, {z("nao_ha_tal_programa"), z("1")}},
    });
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(ran);
    EXPECT_EQ(s.answer(0), V{"0"});
    EXPECT_EQ(s.probes.at(0), "um arg\n");  // ended before the answer went
    EXPECT_EQ(s.answer(1), V{"2"});
}

// Code 203: the spooler's queues, its default (set by lpadmin -d, the second one listed) first and
// not repeated.
TEST(ExecInClient, PrintersOfTheSpooler) {
    cupstest::Spooler& spooler = cupstest::spooler({{"lf_exec_b", "A4"}});
    if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
    ASSERT_TRUE(spooler.addQueue("lf_exec_a")) << spooler.log();
    ASSERT_TRUE(spooler.addQueue("lf_exec_c")) << spooler.log();
    ExecSession s;
    ASSERT_TRUE(s.run({{203, {}}}));
    EXPECT_EQ(s.answer(0), (V{"lf_exec_b", "lf_exec_a", "lf_exec_c"})) << spooler.log();
}

}  // namespace

}  // namespace services_exec_session_test
