#include "platform/dynlib.h"
#include "platform/hostinfo.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(HostNames, AcceptedAndRefused) {
    for (const char* ok : {"localhost", "127.0.0.1", "::1", "fe80::1", "erp-server.example.com", "A1", "1host",
                           "a.b-c.d"})
        EXPECT_TRUE(platform::validHostName(ok)) << ok;
    std::string longLabel(64, 'a');
    std::string longName;
    for (int i = 0; i < 64; ++i) longName += "abc.";
    for (const std::string& bad : {std::string(""), std::string("-c"), std::string("-1.2.3.4"), std::string("a b"),
                                   std::string("host;id"), std::string("$(id)"), std::string("a..b"),
                                   std::string("host."), std::string(".host"), std::string("a-.b"),
                                   std::string("x\ny"), std::string("h\xc3\xa9st"), longLabel, longName + "x"})
        EXPECT_FALSE(platform::validHostName(bad)) << bad;
}

TEST(Process, ArgumentsOutputsExitAndEnvironment) {
    std::string sh = platform::findSystemProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(platform::findSystemProgram("../bin/sh"), "");
    EXPECT_EQ(platform::findSystemProgram("no-such-program-lf"), "");

    // Arguments reach the program as they are: no shell reads "$X; id".
    platform::ProcessResult r = platform::runProcess(
        sh, {"-c", "printf '%s|' \"$@\"; echo err >&2; echo \"$LF_T\"; exit 3", "sh", "$X; id", "two words"}, 10000,
        {"LF_T=set"});
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "$X; id|two words|set\n");
    EXPECT_EQ(r.errors, "err\n");

    EXPECT_FALSE(platform::runProcess("/no/such/program", {}, 1000).started);
}

TEST(Process, OverrunningProgramIsKilled) {
    auto start = std::chrono::steady_clock::now();
    platform::ProcessResult r = platform::runProcess(platform::findSystemProgram("sleep"), {"30"}, 300);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(DynamicLibrary, CandidatesAndLoading) {
    std::string app = platform::applicationFolder();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(app.back(), '/');
    using V = std::vector<std::string>;
    EXPECT_EQ(platform::libraryCandidates("vurur32ore"), (V{app + "libvurur32ore.so", app + "vurur32ore.so",
                                                            "libvurur32ore.so", "vurur32ore.so"}));
    EXPECT_EQ(platform::libraryCandidates("Office.DLL"), (V{app + "libOffice.so", app + "Office.so", "libOffice.so",
                                                            "Office.so"}));
    EXPECT_EQ(platform::libraryCandidates("zvvisio.vsl"), (V{app + "zvvisio.vsl", app + "libzvvisio.so", app + "zvvisio.so",
                                                           "zvvisio.vsl", "libzvvisio.so", "zvvisio.so"}));
    EXPECT_EQ(platform::libraryCandidates("libz.so"), (V{app + "libz.so", "libz.so"}));
    EXPECT_EQ(platform::libraryCandidates("libz.so.1"), (V{app + "libz.so.1", "libz.so.1"}));
    EXPECT_EQ(platform::libraryCandidates("/opt/x/liby.so"), V{"/opt/x/liby.so"});
    EXPECT_EQ(platform::libraryCandidates(""), V{});
    EXPECT_EQ(platform::libraryCandidates(".dll"), V{});

    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.load("libz.so.1")) << lib.error(); // the normal search
    EXPECT_NE(lib.symbol("zlibVersion"), nullptr);
    EXPECT_EQ(lib.symbol("no_such_symbol_lf"), nullptr);
    lib.unload();
    EXPECT_EQ(lib.symbol("zlibVersion"), nullptr);
    EXPECT_FALSE(lib.load("no_such_library_lf.dll"));
    EXPECT_FALSE(lib.error().empty());
}

} // namespace
