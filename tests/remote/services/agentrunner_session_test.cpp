// The agent kind of library manager through real sessions against the test server, with the
// tests' own agent (built beside this program as "rozavadavira") serving the tests' libraries.
#include "libsession.h"

#include "platform/dynlib.h"
#include "tests/support/wirecodes.h"

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_agentrunner_session_test {

using namespace libsession;

namespace {

int pidOf(const std::string& textAnswerBody) {
    return std::stoi(ts::decodeFields(textAnswerBody, ts::parseKinds("String"))[0].bytes);
}

struct Box {
    std::string title, text;
    bool operator==(const Box&) const = default;
};

std::vector<Box> boxesOf(const Outcome& o) {
    std::vector<Box> out;
    for (const BoxRecorder::Box& b : o.boxes) out.push_back({b.title.toStdString(), b.text.toStdString()});
    return out;
}

}  // namespace

TEST(AgentSession, CallsTravelThroughTheAgentsFiles) {
    int pid = 0, sizedPid = 0;
    std::string stem, sizedStem, log;
    const Outcome o = run([&](ts::Session& s, const std::string& privateDir) {
        switchKind(s, true, false);
        // the name part of the path goes to the agent; the stem drops its ".DLL"
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("C:\\Libs\\lfdll_text.DLL")}), intAnswer(1));
        pid = pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")}));
        stem = privateDir + std::to_string(pid) + "_lfdll_text";
        EXPECT_TRUE(std::filesystem::exists(stem + ".agt"));
        EXPECT_TRUE(std::filesystem::exists(stem + ".rmt"));

        const std::string z(20000, 'z'), q(300, 'q'), w(20000, 'w');
        askAll(s, {
                      {"text",
                       wire::ZR_EXECINDLLRUN,
                       {f::Int(1), f::Int(1), f::String("ol\xE1")},
                       textAnswer("ol\xE1")},
                      {"run2",
                       wire::ZR_EXECINDLLRUN2,
                       {f::Int(1), f::Int(2), f::BinaryBuffer("abc")},
                       blockAnswer(padded("20000|3", 20001), 20000)},
                      {"run2 empty",
                       wire::ZR_EXECINDLLRUN2,
                       {f::Int(1), f::Int(2), f::BinaryBuffer("")},
                       blockAnswer(padded("20000|0", 20001), 20000)},
                      // answers as the agent writes them
                      {"result code",
                       wire::ZR_EXECINDLLRUN2,
                       {f::Int(1), f::Int(50), f::BinaryBuffer("7_%12%_done")},
                       blockAnswer(padded("done", 20001), 12)},
                      {"run3 exact",
                       wire::ZR_EXECINDLLRUN3,
                       {f::Int(1), f::Int(50), f::BinaryBuffer("7_%5%_abc")},
                       blockAnswer("abc", 5)},
                      // answers that fill the room: 255, 20000, and 19999 for the call that answers the
                      // text's bytes alone
                      {"text room",
                       wire::ZR_EXECINDLLRUN,
                       {f::Int(1), f::Int(50), f::String("7_" + q)},
                       textAnswer(q.substr(0, 253))},
                      {"run2 room",
                       wire::ZR_EXECINDLLRUN2,
                       {f::Int(1), f::Int(50), f::BinaryBuffer("7_%1%_" + w)},
                       blockAnswer(padded(w.substr(0, 19994), 20001), 1)},
                      {"run3 room",
                       wire::ZR_EXECINDLLRUN3,
                       {f::Int(1), f::Int(50), f::BinaryBuffer("7_%1%_" + z)},
                       blockAnswer(z.substr(0, 19993), 1)},
                      // unknown handles
                      {"run unknown",
                       wire::ZR_EXECINDLLRUN,
                       {f::Int(5), f::Int(1), f::String("x")},
                       textAnswer("")},
                      {"run2 unknown",
                       wire::ZR_EXECINDLLRUN2,
                       {f::Int(5), f::Int(1), f::BinaryBuffer("x")},
                       blockAnswer("", 0)},
                      {"run3 unknown",
                       wire::ZR_EXECINDLLRUN3,
                       {f::Int(0), f::Int(1), f::BinaryBuffer("x")},
                       blockAnswer("", 0)},
                  });
        tell(s, wire::ZR_EXECINDLLCLOSE, {f::Int(9)});

        // the sized shape through an agent of its own
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_sized.dll")}), intAnswer(2));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN3, {f::Int(2), f::Int(2), f::BinaryBuffer("")}),
                  blockAnswer("0123456789", 10));
        sizedPid = pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(2), f::Int(97), f::String("")}));

        // the close request ends the agent; the handle is gone
        tell(s, wire::ZR_EXECINDLLCLOSE, {f::Int(1)});
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("x")}), textAnswer(""));
        EXPECT_TRUE(waitFor([&] { return processEnded(pid); }));
        EXPECT_EQ(fileText(stem + ".rmt"), "7_ZR_EXECINDLLCLOSE_0_");
        sizedStem = privateDir + std::to_string(sizedPid) + "_lfdll_sized";
        EXPECT_FALSE(processEnded(sizedPid));
        log = fileText(stem + ".log");
    }, {}, {}, [&] {
        // the agent still open is told to close when the session's manager goes
        EXPECT_TRUE(waitFor([&] { return processEnded(sizedPid); }));
        EXPECT_EQ(fileText(sizedStem + ".rmt"), "7_ZR_EXECINDLLCLOSE_0_");
    });
    EXPECT_TRUE(o.boxes.empty());
    // every request line as the agent read it, in the session's code page, byte for byte
    EXPECT_EQ(log, "7_ZR_EXECINDLLRUN0_97_\n"
                                       "7_ZR_EXECINDLLRUN0_1_ol\xE1\n"
                                       "7_ZR_EXECINDLLRUN2_2_abc\n"
                                       "7_ZR_EXECINDLLRUN2_2_\n"
                                       "7_ZR_EXECINDLLRUN2_50_7_%12%_done\n"
                                       "7_ZR_EXECINDLLRUN3_50_7_%5%_abc\n"
                                       "7_ZR_EXECINDLLRUN0_50_7_" + std::string(300, 'q') + "\n"
                                       "7_ZR_EXECINDLLRUN2_50_7_%1%_" + std::string(20000, 'w') + "\n"
                                       "7_ZR_EXECINDLLRUN3_50_7_%1%_" + std::string(20000, 'z') + "\n"
                                       "7_ZR_EXECINDLLCLOSE_0_\n");
    EXPECT_NE(o.clientLog.find("agent " + platform::applicationFolder() + "rozavadavira lfdll_text.DLL " +
                               o.privateDir + " log: process " + std::to_string(pid)),
              std::string::npos)
        << o.clientLog;
}

// Agents that cannot start, report no key, die, or whose files cannot be used: the boxes, and the
// answers keep their first values.
TEST(AgentSession, FailuresShowTheirBoxes) {
    std::vector<int> pids;
    std::string privateDir;
    const Outcome o = run([&](ts::Session& s, const std::string& dir) {
        privateDir = dir;
        switchKind(s, false, false);
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("silent.dll")}),
                  intAnswer(-1)); // ends without a key
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("nokey.dll")}),
                  intAnswer(-1)); // reports the key 0
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(1));
        pids.push_back(pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")})));
        // started without the log word: no log
        EXPECT_FALSE(std::filesystem::exists(dir + std::to_string(pids[0]) + "_lfdll_text.log"));

        // dying during a call, then started again before the next one
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(99), f::String("")}), textAnswer(""));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("de novo")}),
                  textAnswer("de novo"));
        pids.push_back(pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")})));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN2, {f::Int(1), f::Int(99), f::BinaryBuffer("")}),
                  blockAnswer(padded("", 20001), -9999));
        // ended after its answer, started again before the next call
        pids.push_back(pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")})));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN2, {f::Int(1), f::Int(98), f::BinaryBuffer("")}),
                  blockAnswer(padded("", 20001), -1));
        EXPECT_TRUE(waitFor([&] { return processEnded(pids.back()); }));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("outra vez")}),
                  textAnswer("outra vez"));
        pids.push_back(pidOf(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(97), f::String("")})));

        // the answer file cannot be emptied, then not opened at all
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN2, {f::Int(1), f::Int(60), f::BinaryBuffer("")}),
                  blockAnswer(padded("resposta", 20001), 60));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("x")}), textAnswer(""));
        tell(s, wire::ZR_EXECINDLLCLOSE, {f::Int(1)});

        // the request file cannot be written
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("norequest.dll")}), intAnswer(2));
        EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(2), f::Int(1), f::String("x")}), textAnswer(""));
    });
    ASSERT_EQ(pids.size(), 4u);
    EXPECT_NE(pids[0], pids[1]);
    EXPECT_NE(pids[2], pids[3]);
    const std::string answer = privateDir + std::to_string(pids[3]) + "_lfdll_text.agt";
    std::vector<Box> boxes = boxesOf(o);
    // the stem of the agent whose request file is a folder: from the box itself
    ASSERT_GE(boxes.size(), 10u);
    const std::string request = boxes[9].text.substr(std::string("Nao abriu o file ").size());
    EXPECT_EQ(request.rfind(privateDir, 0), 0u) << request;
    EXPECT_EQ(request.substr(request.size() - 14), "_norequest.rmt") << request;
    const std::string silent = boxes[0].text.substr(std::string("Nao abriu o file ").size());
    EXPECT_EQ(silent.substr(silent.size() - 11), "_silent.agt") << silent;
    const std::vector<Box> expected = {
        {"Erro", "Nao abriu o file " + silent},
        {"Erro", "Nao abriu o file " + silent + " - retHandle"},
        {"Erro", "No key"},
        {"Erro", "No key"},
        {"Library Error", "Undefined error, library callback necessary..."},
        {"Erro", "Nao abriu o file " + answer},
        {"Erro", "Nao resetou o file " + answer},
        {"Erro", "Nao abriu o file " + answer},
        {"Erro", "Nao aguardou resposta " + answer},
        {"Erro", "Nao abriu o file " + request},
        {"Erro", "Nao escreveu no file " + request},
        // the session's end: the manager's close request, then the link's own
        {"Erro", "Nao abriu o file " + request},
        {"Erro", "Nao escreveu no file " + request},
        {"Erro", "Nao abriu o file " + request},
        {"Erro", "Nao escreveu no file " + request},
    };
    EXPECT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < std::min(boxes.size(), expected.size()); ++i) {
        EXPECT_EQ(boxes[i].title, expected[i].title) << i;
        EXPECT_EQ(boxes[i].text, expected[i].text) << i;
    }
}

// The agent program is named by the brand: another brand's agent is not beside the program.
TEST(AgentSession, AnAgentThatCannotStart) {
    const Outcome o = run(
        [&](ts::Session& s, const std::string&) {
            switchKind(s, false, false);
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLOPEN, {f::String("lfdll_text.dll")}), intAnswer(-1));
            EXPECT_EQ(ask(s, wire::ZR_EXECINDLLRUN, {f::Int(1), f::Int(1), f::String("x")}), textAnswer(""));
        },
        [](SessionClient& c) { (*c.app)->setBrand('L'); });
    ASSERT_EQ(boxTexts(o, "Erro"), std::vector<std::string>{"No Start"});
    EXPECT_NE(o.clientLog.find("agent " + platform::applicationFolder() + "virazoradidarezov lfdll_text.dll"),
              std::string::npos)
        << o.clientLog;
}

}  // namespace services_agentrunner_session_test
