#pragma once
// A form whose controls send requests while the server sends requests of its own: a server tree
// (nodes loaded when opened, the move to "Arquivo morto" refused), a folder of two pages whose
// changes the server consents to, a meter the server moves with its own waited request
// (ZR_SETMETERPOSITION), and, when asked for, a live timer and a grid. The server's side: the
// answer it gives to each request of the client, whatever the order the test server sends them in.
#include "formsession.h"

#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QRect>

#include <algorithm>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace crossing {

namespace f = ts::f;
using formsession::kForm;

constexpr uint16_t kTree = 281, kPages = 282, kFirstPage = 283, kSecondPage = 284, kMeter = 285, kTimer = 286;
constexpr uint16_t kGrid = 287;
constexpr int kGridRows = 12;

// The node the server refuses to move to.
inline const char* const kRefusedNode = "ARQ";

inline ts::Field treeRecords(const std::string& parent) {
    struct Record {
        const char *parent, *id, *kind, *caption;
    };
    static const Record records[] = {
        {"0000000", "CLI", "S", "Clientes"}, {"0000000", "PRO", "S", "Produtos"}, {"0000000", "ARQ", "N", "Arquivo morto"},
        {"CLI", "CLI-1", "N", "Ana"},        {"CLI", "CLI-2", "N", "Bruno"},      {"PRO", "PRO-1", "N", "Caneta"},
        {"PRO", "PRO-2", "N", "Papel"},
    };
    std::vector<std::string> texts;
    for (const Record& r : records)
        if (parent == (std::string(r.parent) == "0000000" ? std::string() : std::string(r.parent)))
            for (const char* t : {r.parent, r.id, r.kind, r.caption, "", ""}) texts.push_back(t);
    return f::StringList(texts);
}

struct Layout {
    bool timer = false;  // a live timer (it reports while the window waits) at its shortest interval
    bool grid = false;
    bool treeClicks = false;  // the server asks for the tree's clicks
};

inline std::vector<ts::Message> formMessages(const Layout& layout) {
    using formsession::placed;
    using namespace ts::demo;
    std::vector<std::vector<ts::Message>> parts;
    parts.push_back({{kForm,
                      wire::ZR_SETBOUNDS,
                      {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(640), f::Coords(480)}}});
    std::vector<ts::Message> treeSetup{{kTree, wire::ZR_TREEHASSRVCHANGE, {f::Boolean(true)}},
                                       {kTree, wire::ZR_TREEADDTREE, {treeRecords("")}}};
    if (layout.treeClicks) treeSetup.push_back({kTree, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    parts.push_back(placed(wire::ZR_CREATETREE, kTree, kForm, kForm, QRect(10, 10, 240, 220), treeSetup));
    std::vector<ts::Message> folder =
        placed(wire::ZR_CREATEFOLDER, kPages, kForm, kForm, QRect(10, 250, 300, 150));
    folder.pop_back();  // shown once its pages are in
    for (uint16_t page : {kFirstPage, kSecondPage}) {
        folder.push_back({1, wire::ZR_CREATEFOLDERPAGE, {f::HandleC(page), f::HandleC(kPages)}});
        folder.push_back({page, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPages)}});
        folder.push_back({page, wire::ZR_SETTEXT, {f::String(page == kFirstPage ? "Geral" : "Detalhes")}});
    }
    folder.push_back({kPages, wire::ZR_SETFOLDEROPTION, {f::Int(1)}});
    folder.push_back({kPages, wire::ZR_SHOW, {}});
    parts.push_back(folder);
    parts.push_back(placed(wire::ZR_CREATEMETER, kMeter, kForm, kForm, QRect(10, 420, 300, 14),
                           {{kMeter, wire::ZR_SETMETERTOTAL, {f::Int(10)}}}));
    if (layout.timer)
        parts.push_back({{1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kForm)}},
                         {kTimer, wire::ZR_SETINTERVAL, {f::Int(1000)}},
                         {kTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}},
                         {kTimer, wire::ZR_TM_SETLIVE, {f::Boolean(true)}},
                         {kTimer, wire::ZR_SETENABLED, {f::Boolean(true)}}});
    if (layout.grid)
        parts.push_back(
            placed(wire::ZR_CREATEGRID, kGrid, kForm, kForm, QRect(330, 10, 300, 260),
                   {{kGrid, wire::ZR_TGRIDROWHEIGHT, {f::Int(20)}},
                    {kGrid,
                     wire::ZR_TGRIDADDCOLUMN,
                     {f::Int(7), f::String("Codigo"), f::Int(60), f::Int(1), f::Boolean(false)}},
                    {kGrid,
                     wire::ZR_TGRIDADDCOLUMN,
                     {f::Int(8), f::String("Nome"), f::Int(120), f::Int(1), f::Boolean(false)}}}));
    return formsession::form(parts);
}

// The server's request put between the client's: the meter's next position, waited for.
inline ts::Message meterStep(int step) {
    return {kMeter, wire::ZR_SETMETERPOSITION, {f::Int(step % 10 + 1)}};
}

inline std::vector<ts::Message> gridRows() {
    std::vector<ts::Message> m{{kGrid, wire::ZR_TGRIDCLEARROWS, {}}};
    for (int r = 0; r < kGridRows; ++r)
        m.push_back({kGrid,
                     wire::ZR_TGRIDSETROWDATA,
                     {f::Int(r), f::StringList({"R" + std::to_string(r), "Nome " + std::to_string(r)})}});
    return m;
}

// The server's side of the form: the pack that answers a request of the client (the messages that
// go inside its exchange, then its answer), or nothing when the message is no request.
struct Answers {
    std::set<std::string> loaded;  // nodes whose children went out
    int validRefused = 0, pageChanges = 0;

    std::optional<std::vector<ts::Message>> operator()(const ts::Message& m, const std::string& body) {
        const ts::Message done{m.objectId, wire::ZR_RETURN, {}};
        if (m.objectId == kTree && m.code == wire::ZR_VALID) {
            const bool ok = ts::decodeFields(body, ts::parseKinds("String String")).at(1).bytes != kRefusedNode;
            validRefused += !ok;
            return std::vector<ts::Message>{{kTree, wire::ZR_RETURN, {f::Boolean(ok)}}};
        }
        if (m.objectId == kTree && m.code == wire::ZR_TREEUPDATENODE) {
            const std::string id = ts::decodeFields(body, ts::parseKinds("String")).at(0).bytes;
            if (loaded.insert(id).second)
                return std::vector<ts::Message>{{kTree, wire::ZR_TREEADDTREE, {treeRecords(id)}}, done};
            return std::vector<ts::Message>{done};
        }
        if (m.objectId == kPages && m.code == wire::ZR_FOLDERCHANGE) {
            ++pageChanges;
            return std::vector<ts::Message>{{kPages, wire::ZR_RETURN, {f::Boolean(true)}}};
        }
        if (m.objectId == kGrid && m.code == wire::ZR_TGRIDVISIBLEROWS) {
            std::vector<ts::Message> pack = gridRows();
            pack.push_back({kGrid, wire::ZR_TGRIDSELECTROW, {f::Int(0)}});
            pack.push_back(done);
            return pack;
        }
        if (m.objectId == kGrid && m.code == wire::ZR_TGRIDMTMOVE) {
            // the server's record follows the click: from the reported row, the lines moved
            const auto v = ts::decodeFields(body, ts::parseKinds("Int Int Int Int"));
            const int to = int(v[0].integer == 0 ? v[1].integer - v[2].integer : v[1].integer + v[2].integer);
            return std::vector<ts::Message>{
                {kGrid, wire::ZR_TGRIDSELECTROW, {f::Int(std::clamp(to, 0, kGridRows - 1))}}, done};
        }
        // Requests that wait without the commit bit.
        static const std::set<uint16_t> waitingCodes{wire::ZR_TREECHANGED, wire::ZR_TREEGETCURRENTNODEID,
                                                     wire::ZR_ACTION,      wire::ZR_TGRIDROWLCLICK,
                                                     wire::ZR_KEYPRESSED,  wire::ZR_UPDATESERVERVALUE};
        if ((m.code & wire::BIT_COMMIT) || waitingCodes.count(m.code)) return std::vector<ts::Message>{done};
        return std::nullopt;
    }
};

}  // namespace crossing
