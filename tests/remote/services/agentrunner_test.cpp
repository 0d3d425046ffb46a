// The agent's file names and answer lines, as the agent and the client both read them.
#include "remote/services/agentrunner.h"

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_agentrunner_test {

TEST(AgentRunner, FileStemDropsEveryDllInAnyCase) {
    struct Case {
        std::string folder;
        int pid;
        std::string file;
        std::string stem;
    };
    const std::vector<Case> cases = {
        {"C:/Temp/", 4242, "mylib.dll", "C:/Temp/4242_mylib"},
        {"/run/lf/", 7, "Minha.DLL", "/run/lf/7_Minha"},
        {"./", 12, "a.dll.b.Dll", "./12_a.b"},
        {"/t/", 1, "semext", "/t/1_semext"},
        {"/t/", 1, "x.dl", "/t/1_x.dl"},
    };
    for (const Case& c : cases) EXPECT_EQ(TRozavadAviraLink::fileStem(c.folder, c.pid, c.file), c.stem) << c.file;
}

TEST(AgentRunner, AnswerLinesGiveTheTextAndTheResultCode) {
    struct Case {
        std::string answer;
        bool withResult;
        std::string text;
        int result;
    };
    const std::vector<Case> cases = {
        {"7_%12%_done", true, "done", 12},
        {"7_done", false, "done", 0},
        {"7_%12%_done", false, "%12%_done", 0},
        {"qualquer_coisa_com_traco", false, "coisa_com_traco", 0},
        {"7_%-3%_a_b", true, "a_b", -3},
        {"7_%%_vazio", true, "vazio", 0},
        {"7_sem resultado", true, "sem resultado", -1},
        {"7_%5_x", true, "x", -1},  // one "%" only: no result
        {"7_%5%", true, "%5%", 5},   // no "_" after the result: nothing is dropped
        {"semtraco", false, "semtraco", 0},
        {"", true, "", -1},
    };
    for (const Case& c : cases) {
        int result = 99;
        EXPECT_EQ(TRozavadAviraLink::parseAnswer(c.answer, c.withResult, result), c.text) << c.answer;
        EXPECT_EQ(result, c.result) << c.answer;
    }
}

}  // namespace services_agentrunner_test
