// The office bridges where libraries or exports are missing: this program's folder holds no
// spreadsheet or project library, a word-processor library with three exports only and a COM
// library ("libzvvisio.so", its .so form) without "YtInterfaceLoad". Every command answers as for
// a missing library or export, without an error.
#include "execsession.h"

#include <filesystem>

#include <unistd.h>

namespace {

using namespace execsession;
using V = std::vector<std::string>;

TEST(OfficeBridgeMissing, CommandsAnswerAsWithoutTheirLibraries) {
    const std::string log = std::filesystem::temp_directory_path().string() + "/lf-bridge-missing-" + std::to_string(::getpid()) + ".log";
    std::filesystem::remove(log);
    ::setenv("LF_BRIDGE_LOG", log.c_str(), 1);
    auto probe = [](const char* name) { return [name] { return mapped(name) ? std::string("mapped") : std::string("not mapped"); }; };
    ExecSession s;
    const bool ran = s.run({
        {400, {z("relatorio.dot")}, probe("/libzvword.so")},
        {409, {z("3"), z("a"), z("b")}},
        {412, {z("3"), z("p"), z("v")}},
        {415, {z("#WORDISOK#")}},
        {411, {z("3"), z("x")}},
        {400, {z("relatorio.dot"), z("0")}, probe("/libzvword.so")},
        {415, {z("#WORDISOK#")}},
        {400, {z("MsExcel"), z("1"), z("x")}},
        {400, {z("MsProject"), z("2")}},
        {400, {z("ComCreateDispatch"), z("Visio.Application")}, probe("/libzvvisio.so")},
        {400, {z("ComMethod"), z("1"), z("2"), z("3")}},
        {400, {z("ComClientIsOk")}},
    });
    const std::string calls = readText(log);
    std::filesystem::remove(log);
    ::unsetenv("LF_BRIDGE_LOG");
    ASSERT_TRUE(ran);
    const std::vector<V> expected = {{"3"}, {}, {}, {}, {}, {"-1"}, {}, {}, {}, {"0"}, {}, {"7"}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.answer(i), expected[i]) << "request " << i;
    EXPECT_EQ(s.probes.at(0), "mapped");
    EXPECT_EQ(s.probes.at(5), "not mapped");  // no link without its header export: unloaded
    EXPECT_EQ(s.probes.at(9), "not mapped");
    EXPECT_EQ(calls,
              "zvword OLECreateLink(relatorio.dot)\n"
              "zvword OLESetProperty(3,p,v)\n"
              "zvvisio YtCallbackProcAddr(function)\n"
              "zvvisio YtCallbackProcAddr(none)\n"
              "zvvisio YtComClientIsOk(visio.application)\n");
    EXPECT_TRUE(s.boxes().empty());
}

}  // namespace
