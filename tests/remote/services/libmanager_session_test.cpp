// The library manager in the client process, through real sessions against the test server: the
// tests' libraries (built beside this program) opened by every kind of name, called in the three
// shapes, closed and unloaded, and the switch of kind with ZR_ROZAVADAVIRA.
#include "libsession.h"

#include "platform/dynlib.h"
#include "platform/serverpath.h"
#include "tests/support/wirecodes.h"

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_libmanager_session_test {

using namespace libsession;

namespace {

std::vector<std::string> criticalTexts(const Outcome& o) {
    std::vector<std::string> texts;
    for (const BoxRecorder::Box& b : o.boxes)
        if (b.kind == TBoxKind::Critical) texts.push_back(b.text.toStdString());
    return texts;
}

}  // namespace

TEST(LibManagerSession, OpensCallsAndClosesLibrariesInTheProcess) {
    const std::string folder = platform::applicationFolder();
    const platform::DriveTable before = platform::driveTable();
    const Outcome o = run(
        [&](ts::Session& s, const std::string&) {
            // opens: a failed one uses up its number; both export names; a library without the
            // entry point; a server path mapped through the drive table, in another case
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_falta.dll")}), intAnswer(-1));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(2));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_old")}), intAnswer(3));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_none.dll")}), intAnswer(-1));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("Q:\\LFDLL_SIZED.DLL")}), intAnswer(5));
            EXPECT_TRUE(mapped("liblfdll_text.so"));
            EXPECT_FALSE(mapped("liblfdll_none.so"));

            askAll(s, {
                          // the text shape: 255 bytes of room, the 8-bit text as it came
                          {"echo",
                           wire::ZR_EXECINDLLRUN,
                           {f::Int(2), f::Int(1), f::String("ol\xE1 mundo")},
                           textAnswer("ol\xE1 mundo")},
                          {"room",
                           wire::ZR_EXECINDLLRUN,
                           {f::Int(2), f::Int(2), f::String("abc")},
                           textAnswer("255|3")},
                          {"full room",
                           wire::ZR_EXECINDLLRUN,
                           {f::Int(2), f::Int(3), f::String("")},
                           textAnswer(std::string(255, 'x'))},
                          // the block with a result: 512000 bytes of room, 512001 answered; the input ends
                          // with a zero byte although its length is not passed
                          {"run2",
                           wire::ZR_EXECINDLLRUN2,
                           {f::Int(2), f::Int(2), f::BinaryBuffer("abc")},
                           blockAnswer(padded("512000|3", 512001), 512000)},
                          {"run2 empty input",
                           wire::ZR_EXECINDLLRUN2,
                           {f::Int(2), f::Int(2), f::BinaryBuffer("")},
                           blockAnswer(padded("512000|0", 512001), 512000)},
                          {"run2 old name",
                           wire::ZR_EXECINDLLRUN2,
                           {f::Int(3), f::Int(1), f::BinaryBuffer("eco")},
                           blockAnswer(padded("eco", 512001), 3)},
                          // the sized shape: exactly the bytes the library reports, within its buffer
                          {"run3 ten",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(5), f::Int(2), f::BinaryBuffer("")},
                           blockAnswer("0123456789", 10)},
                          {"run3 echo",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(5), f::Int(1), f::BinaryBuffer(std::string("a\0b", 3))},
                           blockAnswer(std::string("a\0b", 3), 1)},
                          {"run3 negative",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(5), f::Int(3), f::BinaryBuffer("")},
                           blockAnswer("", 3)},
                          {"run3 too many",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(5), f::Int(4), f::BinaryBuffer("")},
                           blockAnswer(std::string(512000, 'y'), 4)},
                          {"run3 room",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(5), f::Int(5), f::BinaryBuffer("abcd")},
                           blockAnswer("512000", 4)},
                          // unknown handles: the failed open's number, one never given, one below 1
                          {"run unknown",
                           wire::ZR_EXECINDLLRUN,
                           {f::Int(4), f::Int(1), f::String("x")},
                           textAnswer("")},
                          {"run2 unknown",
                           wire::ZR_EXECINDLLRUN2,
                           {f::Int(99), f::Int(1), f::BinaryBuffer("x")},
                           blockAnswer("", 0)},
                          {"run3 unknown",
                           wire::ZR_EXECINDLLRUN3,
                           {f::Int(-1), f::Int(1), f::BinaryBuffer("x")},
                           blockAnswer("", 0)},
                      });

            // a close unloads the library; an unknown handle's close does nothing
            tell(s, wire::ZR_EXECINDLLCLOSE, {f::Int(77)});
            tell(s, wire::ZR_EXECINDLLCLOSE, {f::Int(2)});
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(2), f::Int(1), f::String("x")}), textAnswer(""));
            EXPECT_FALSE(mapped("liblfdll_text.so"));
            EXPECT_TRUE(mapped("liblfdll_sized.so"));
            // numbers are never given again
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(6));
            EXPECT_TRUE(mapped("liblfdll_text.so"));

            // a failing library: the exception's text, the answer as it stood
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(6), f::Int(13), f::String("x")}), textAnswer(""));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN2, {f::Int(6), f::Int(13), f::BinaryBuffer("x")}),
                      blockAnswer("", 0));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN3, {f::Int(5), f::Int(13), f::BinaryBuffer("x")}),
                      blockAnswer("", 0));
        },
        {}, "[drives]\nq=" + folder + "\n");  // the drive of the server path, from the settings
    platform::setDriveTable(before);
    const std::vector<std::string> errors = criticalTexts(o);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("Unknow error in ExecinDllRun() procedure 13", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("Unknow error in ExecinDllRun2() procedure 13", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("Unknow error in ExecinDllRun3() procedure 13", 0), 0u) << errors[2];
    EXPECT_EQ(boxTexts(o, "Erro"), std::vector<std::string>{});
    // every load is noted: the name asked for and the file loaded, or why not
    EXPECT_NE(o.clientLog.find("ExecInDllOpen(lfdll_text.dll): loaded " + folder + "liblfdll_text.so"), std::string::npos)
        << o.clientLog;
    EXPECT_NE(o.clientLog.find("ExecInDllOpen(Q:\\LFDLL_SIZED.DLL): loaded " + folder + "liblfdll_sized.so"),
              std::string::npos);
    // a refusal names the file too: the one without the entry point, the one looked for
    const size_t missing = o.clientLog.find("ExecInDllOpen(lfdll_falta.dll): not loaded (");
    ASSERT_NE(missing, std::string::npos) << o.clientLog;
    const std::string missingLine = o.clientLog.substr(missing, o.clientLog.find('\n', missing) - missing);
    EXPECT_NE(missingLine.find("looked for " + folder + "liblfdll_falta.so"), std::string::npos) << missingLine;
    EXPECT_NE(o.clientLog.find("ExecInDllOpen(lfdll_none.dll): not loaded (" + folder +
                               "liblfdll_none.so exports no ExecInClientDLL)"),
              std::string::npos)
        << o.clientLog;
    // the session's end unloads what was still open
    EXPECT_FALSE(mapped("liblfdll_sized.so"));
    EXPECT_FALSE(mapped("liblfdll_text.so"));
}

// ZR_ROZAVADAVIRA: the same kind changes nothing (not even the agent's log flag); the other kind
// replaces the manager, which closes its libraries or agents, and handles start at 1 again.
TEST(LibManagerSession, SwitchingTheKindReplacesTheManager) {
    const std::string folder = platform::applicationFolder();
    std::vector<int> agents;
    const Outcome o = run([&](ts::Session& s, const std::string& privateDir) {
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(1));
        switchKind(s, true, true);  // in-process already
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("eco")}), textAnswer("eco"));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_old.dll")}), intAnswer(2));

        switchKind(s, true, false);  // to the agent, which logs
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("eco")}), textAnswer(""));
        EXPECT_FALSE(mapped("liblfdll_text.so"));
        EXPECT_FALSE(mapped("liblfdll_old.so"));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(1));
        const std::string pid1 = ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")});
        switchKind(s, false, false);  // the agent kind already: the log flag stays
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("eco")}), textAnswer("eco"));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(2));
        const std::string pid2 = ask(s, wire::ZR_EXECINDLLRUN, {f::Int(2), f::Int(97), f::String("")});
        for (const std::string& body : {pid1, pid2})
            agents.push_back(std::stoi(ts::decodeFields(body, ts::parseKinds("String"))[0].bytes));
        ASSERT_EQ(agents.size(), 2u);
        EXPECT_NE(agents[0], agents[1]);
        EXPECT_FALSE(mapped("liblfdll_text.so"));  // in the agents, not here

        switchKind(s, false, true);  // back in the process: the agents are told to close
        for (int pid : agents) {
            const std::string stem = privateDir + std::to_string(pid) + "_lfdll_text";
            EXPECT_TRUE(waitFor([&] { return processEnded(pid); })) << pid;
            EXPECT_EQ(fileText(stem + ".rmt"), "7_ZR_EXECINDLLCLOSE_0_");
            // both log: the second was started after the switch that asked for no log
            const std::string log = fileText(stem + ".log");
            EXPECT_EQ(log, pid == agents[0] ? "7_ZR_EXECINDLLRUN0_97_\n7_ZR_EXECINDLLRUN0_1_eco\n7_ZR_EXECINDLLCLOSE_0_\n"
                                            : "7_ZR_EXECINDLLRUN0_97_\n7_ZR_EXECINDLLCLOSE_0_\n");
        }
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("eco")}), textAnswer(""));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(1));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("eco")}), textAnswer("eco"));
    });
    EXPECT_TRUE(o.boxes.empty());
}

}  // namespace services_libmanager_session_test
