// The office bridges through real sessions against the test server, with stand-in bridge libraries
// beside the program that record every call (stub_bridge.cpp): each row of the word-processor,
// keyed, spreadsheet, project and COM tables, loading and unloading as the process's memory map
// shows it, a COM event reaching the server, and the spreadsheet add-in's information and files.
#include "execsession.h"

#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/serverpath.h"
#include "remote/app/tapplication.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_office_session_test {

namespace {

using namespace execsession;
using V = std::vector<std::string>;

// The stand-ins' call log: a fresh file for each test.
struct BridgeLog {
    std::string path;
    BridgeLog() {
        path = std::filesystem::temp_directory_path().string() + "/lf-bridge-" + std::to_string(::getpid()) + ".log";
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".refuse");
        ::setenv("LF_BRIDGE_LOG", path.c_str(), 1);
    }
    ~BridgeLog() {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".refuse");
        ::unsetenv("LF_BRIDGE_LOG");
    }
    V lines() const {
        V out;
        std::istringstream in(readText(path));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

std::function<std::string()> isMapped(const std::string& name) {
    return [name] { return mapped(name) ? std::string("mapped") : std::string("not mapped"); };
}

struct Row {
    Step step;
    V answer;
};

void runRows(const std::vector<Row>& rows, ExecSession& s) {
    std::vector<Step> steps;
    for (const Row& r : rows) steps.push_back(r.step);
    ASSERT_TRUE(s.run(steps));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(s.answer(i), rows[i].answer) << "request " << i << " (code " << rows[i].step.code << ")";
}

TEST(OfficeBridge, TheWordProcessorCommands) {
    BridgeLog log;
    const std::string folder = platform::currentDir();
    const auto word = isMapped("/libzvword.so");
    ExecSession s;
    runRows({
        {{400, {}, word}, {"-1"}},
        {{400, {z("relatorio.dot")}, word}, {"3"}},
        {{400, {z("relatorio.dot"), z("0")}}, {"4"}},
        {{402, {z("3"), z("novo.doc")}}, {}},
        {{402, {z("3"), z("a"), z("b")}}, {}},
        {{403, {z("3"), z("a"), z("b"), z("c"), z("d")}}, {}},
        {{404, {z("12abc")}}, {}},
        {{405, {z("3"), z("a"), z("b"), z("c"), z("d"), z("e")}}, {}},
        {{406, {z("3")}}, {}},
        {{407, {z("3"), z("LPT1"), z("1"), z("2"), z("3")}}, {}},
        {{408, {z("3")}}, {}},
        {{409, {z("3"), z("var"), z("valor")}}, {}},
        {{410, {z("3")}}, {}},
        {{411, {z("3"), z("Titulo")}}, {"valor de Titulo"}},
        {{411, {z("3"), z("Vazia")}}, {"0"}},
        {{411, {z("3"), z("Longa")}}, {std::string(1024, 'x')}},
        {{412, {z("3"), z("p"), z("v")}}, {}},
        {{413, {z("3")}}, {"0"}},
        {{413, {z("7")}}, {"1"}},
        {{414, {z("x")}}, {" "}},
        {{415, {z("#WORDISOK#")}}, {"1"}},
        {{415, {z("#LOADADDIN#"), z("3"), z("addin.dot")}}, {}},
        {{415, {z("#LOADADDIN#"), z("3"), z("")}}, {}},
        {{415, {z("#SETPRINTPREVIEW#"), z("3"), z("1")}}, {}},
        {{415, {z("#SETBARSTATE#"), z("3"), z("Padrao"), z("0")}}, {}},
        {{415, {z("#GETBARSTATE#"), z("3")}}, {"a", "b", "", "c"}},
        {{415, {z("#GETPRINTPREVIEW#"), z("3")}}, {"1"}},
        {{415, {z("#GETPRINTPREVIEW#"), z("0")}}, {"0"}},
        {{415, {z("3"), z("Macro1")}}, {}},
        {{415, {z("3"), z("Macro1"), z("x")}}, {}},
        {{416, {z("3")}}, {}},
        {{401, {z("3")}, word}, {}},
        {{402, {z("3"), z("x")}}, {}},
        {{400, {z("relatorio.dot")}, word}, {"3"}},
        {{400, {z("falha")}, word}, {"-1"}},
        {{400, {z("de novo")}, word}, {"3"}},
        {{401, {z("3"), z("0")}, word}, {}},
        {{401, {}}, {}},
        {{413, {}}, {}},
        {{400, {std::string()}}, {}},
    }, s);
    EXPECT_EQ(s.probes.at(0), "not mapped");
    EXPECT_EQ(s.probes.at(1), "mapped");
    EXPECT_EQ(s.probes.at(31), "not mapped");  // 401 unloads
    EXPECT_EQ(s.probes.at(33), "mapped");      // and the next link loads it again
    EXPECT_EQ(s.probes.at(34), "not mapped");  // a failed link unloads
    EXPECT_EQ(s.probes.at(35), "mapped");
    EXPECT_EQ(s.probes.at(36), "not mapped");
    EXPECT_EQ(log.lines(), (V{
        "zvword OLECreateLink(relatorio.dot)",
        "zvword OLECreateLinkWithoutHeaderFooter(relatorio.dot)",
        "zvword OLENewFile(3,novo.doc)",
        "zvword OLEOpenFile(3,a,b,c,d)",
        "zvword OLESaveFile(12)",
        "zvword OLESaveAsFile(3,a,b,c,d,e)",
        "zvword OLECloseFile(3)",
        "zvword OLEPrintFile(3,LPT1,1,2,3)",
        "zvword OLEUpDateFields(3)",
        "zvword OLESetDocumentVar(3,var,valor)",
        "zvword OLEInitialize(3)",
        "zvword OLEGetProperty(3,Titulo)",
        "zvword OLEGetProperty(3,Vazia)",
        "zvword OLEGetProperty(3,Longa)",
        "zvword OLESetProperty(3,p,v)",
        "zvword OLECheckError(3)",
        "zvword OLECheckError(7)",
        "zvword OLEWordIsConnected()",
        "zvword OLELoadAddIn(3,addin.dot," + folder + ")",
        "zvword OLELoadAddIn(3,,)",
        "zvword OLESetPrintPreview(3,1)",
        "zvword OLESetCommandBarState(3,Padrao,0)",
        "zvword OLEGetCommandBarsState(3,4096)",
        "zvword OLEGetPrintPreview(3)",
        "zvword OLEGetPrintPreview(0)",
        "zvword OLEExecuteMacro(3,Macro1)",
        "zvword OLEBringAppToFront(3)",
        "zvword OLECloseLink(3,1)",
        "zvword OLECreateLink(relatorio.dot)",
        "zvword OLECreateLink(falha)",
        "zvword OLECreateLink(de novo)",
        "zvword OLECloseLink(3,0)",
    }));
    EXPECT_EQ(s.boxes(), (V{err7(413), err7(400)}));
}

TEST(OfficeBridge, SpreadsheetAndProjectBridges) {
    BridgeLog log;
    const auto excel = isMapped("/libzvexcel.so");
    const auto project = isMapped("/libzvproject.so");
    ExecSession s;
    runRows({
        {{400, {z("MsExcel"), z("1"), z("entrada")}, excel}, {"eco:entrada"}},
        {{400, {z("MsExcel"), z("3")}}, {std::string(1024, 'y')}},
        {{400, {z("MsExcel"), z("4")}}, {"abc"}},
        {{400, {z("MsExcel"), z("2")}, excel}, {}},
        {{400, {z("MsExcel"), z("1"), z("de novo")}, excel}, {"eco:de novo"}},
        {{400, {z("MsExcel"), z("0")}, excel}, {}},
        {{400, {z("MsProject"), z("1"), z("p")}, project}, {"eco:p"}},
        {{400, {z("MsProject"), z("2")}, project}, {}},
        {{400, {z("MsExcel")}}, {}},
        {{400, {z("MsExcel"), z("1"), std::string(1025, 'd')}}, {}},
        {{400, {z("MsExcel"), z("1"), std::string()}}, {}},
        {{400, {z("MsExcel"), z("1"), std::string(1024, 'e')}}, {"eco:" + std::string(1019, 'e')}},
    }, s);
    EXPECT_EQ(s.probes, (V{"mapped", "", "", "not mapped", "mapped", "not mapped", "mapped", "not mapped", "", "", "", ""}));
    EXPECT_EQ(log.lines(), (V{
        "zvexcel YtDllMessageQt(1,entrada,1024)",
        "zvexcel YtDllMessageQt(3,,1024)",
        "zvexcel YtDllMessageQt(4,,1024)",
        "zvexcel YtDllMessageQt(2,,1024)",
        "zvexcel YtDllMessageQt(1,de novo,1024)",
        "zvexcel YtDllMessageQt(0,,1024)",
        "zvproject YtDllMessageQt(1,p,1024)",
        "zvproject YtDllMessageQt(2,,1024)",
        "zvexcel YtDllMessageQt(1," + std::string(1024, 'e') + ",1024)",
    }));
    EXPECT_EQ(s.boxes(), (V{err7(400), err7(400), err7(400)}));
}

TEST(OfficeBridge, TheComBridge) {
    BridgeLog log;
    const auto com = isMapped("/zvvisio.vsl");
    ExecSession s;
    auto refuse = [&] {
        std::ofstream(log.path + ".refuse") << "";
        return com();
    };
    runRows({
        {{400, {z("ComClientIsOk")}, com}, {"7"}},
        {{400, {z("ComCreateDispatch"), z("Excel.Application")}, com}, {"0"}},
        {{400, {z("ComGetProperty"), z("1"), z("2"), z("3")}}, {}},
        {{400, {z("ComCreateDispatch"), z("Visio.Application")}, com}, {"1"}},
        {{400, {z("ComGetProperty"), z("1"), z("2"), z("3")}}, {"prop 1.2.3"}},
        {{400, {z("ComGetProperty"), z("0"), z("0"), z("0")}}, {}},
        {{400, {z("ComSetProperty"), z("1"), z("2"), z("3"), z("dado")}}, {}},
        {{400, {z("ComSetProperty"), z("1"), z("2"), z("3")}}, {}},
        {{400, {z("ComMethod"), z("5"), z("6"), z("7"), z("arg")}}, {"feito:arg"}},
        {{400, {z("ComMethod"), z("99"), z("0"), z("0")}}, {"feito:"}},
        {{400, {z("ComAddEvent"), z("5")}}, {}},
        {{400, {z("ComDelEvent"), z("5")}}, {}},
        {{400, {z("ComAddEvent")}}, {}},
        {{400, {z("ComReleaseDispatch")}, refuse}, {}},
        {{400, {z("ComCreateDispatch"), z("Visio.Application")}, com}, {"0"}},
        {{400, {z("ComSetProperty"), z("1"), z("2")}}, {}},
        {{400, {z("ComMethod"), z("1")}}, {}},
    }, s);
    EXPECT_EQ(s.probes.at(0), "not mapped");  // the library object of the check is gone again
    EXPECT_EQ(s.probes.at(1), "not mapped");  // only for its one ProgID
    EXPECT_EQ(s.probes.at(3), "mapped");
    EXPECT_EQ(s.probes.at(13), "not mapped");
    EXPECT_EQ(s.probes.at(14), "not mapped");  // a refused load unloads
    // the event, its single quote made a double quote so the text stays one expression
    EXPECT_EQ(s.serverTexts, V{"VisioEvents(1, 2, 3,'it\"s', 'ok')"});
    EXPECT_EQ(log.lines(), (V{
        "zvvisio YtComClientIsOk(visio.application)",
        "zvvisio YtCallbackProcAddr(function)",
        "zvvisio YtInterfaceLoad()",
        "zvvisio YtGetProperty(1,2,3,,1024)",
        "zvvisio YtGetProperty(0,0,0,,1024)",
        "zvvisio YtSetProperty(1,2,3,dado,4)",
        "zvvisio YtMethod(5,6,7,arg,1024)",
        "zvvisio YtMethod(99,0,0,,1024)",
        "zvvisio YtAddEvent(5)",
        "zvvisio YtDelEvent(5)",
        "zvvisio YtCallbackProcAddr(none)",
        "zvvisio YtInterfaceUnLoad()",
        "zvvisio YtCallbackProcAddr(function)",
        "zvvisio YtInterfaceLoad()",
        "zvvisio YtCallbackProcAddr(none)",
    }));
    EXPECT_EQ(s.boxes(), (V{err7(400), err7(400)}));
}

// "XlInfo" tells this session's connection; "XlCopy" copies the add-in's files from the program's
// folder (not from the current folder) into c:\vododav of the drive table.
TEST(OfficeBridge, SpreadsheetAddIn) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-xl-XXXXXX";
    const std::string drive = ::mkdtemp(tmpl.data());
    platform::DriveTable table;
    table.set("c", drive);
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(drive);
    std::ofstream(drive + "/riror.dll") << "do lugar errado";
    ExecSession s;
    // the table is set after the settings, whose section "drives" sets it
    const bool ran = s.run({{400, {z("XlInfo")}}, {400, {z("XlCopy")}}}, [&](SessionClient&) { platform::setDriveTable(table); });
    std::filesystem::current_path(before);
    platform::setDriveTable({});
    if (ran) {
        EXPECT_EQ(s.answer(0), (V{"127.0.0.1", application()->environment().toStdString(), std::to_string(s.server->port()),
                                  "C:\\", "0"}));
        EXPECT_EQ(s.answer(1), V{});
        const std::string app = platform::applicationFolder();
        EXPECT_EQ(readText(drive + "/vododav/vododav80.xla"), readText(app + "vododav80.xla"));
        EXPECT_EQ(readText(drive + "/vododav/riror.dll"), readText(app + "riror.dll"));
        EXPECT_FALSE(readText(app + "riror.dll").empty());
        EXPECT_FALSE(std::filesystem::exists(drive + "/vododav/riror64.dll"));  // not beside the program
        EXPECT_TRUE(s.boxes().empty());
    }
    std::error_code ec;
    std::filesystem::remove_all(drive, ec);
}

}  // namespace

}  // namespace services_office_session_test
