// Every received message of the catalogue, sent to one control of every create code the component
// factory builds, with every field at 0, -1, INT_MIN, INT_MAX and, for texts, a 64 KiB text, through
// a real session against the test server. Each pack of at most kPerQuestion messages is followed by a
// waited question (ZR_GETWHANDLE of the form) that the client must answer before the next pack goes:
// a message that crashed, hung or ran for long would show there (the slowest answer is printed). The
// sanitizers watch every message. Menus, dialogs and boxes a message opens are closed at once, as a
// user would.
#include "hostilesession.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"
#include "remote/windows/registration.h"
#include "tests/support/closeopened.h"

#include <QApplication>

#include <climits>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <string>

// The browser and the media player are among the controls: the web engine frees some of its own
// objects with a sized delete of a base class, and it, the sound server's and the bus's libraries
// keep a few buffers for the life of the process (their code, not this program's).
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libpulse.so\nleak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:swrast_dri.so\n";
}

namespace {

using namespace hostile;

constexpr size_t kPerQuestion = 48;
constexpr int kShards = 8;
constexpr uint16_t kFirstControl = 200;
// An answer slower than this is listed with its messages (the goal is well under it).
constexpr double kSlow = 1.0;

struct Code {
    uint16_t code;
    std::vector<ts::Kind> kinds;
    bool answered;  // the client answers it: it ends its pack
};

// The messages a control is sent: every received one with fields the server's codec writes, but
// not the create codes (those go to the session) nor ZR_FREE (the control would go before the rest).
std::vector<Code> propertyMessages() {
    std::vector<Code> out;
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        // Hand-written classes read fields the catalogue does not list: left to their own tests.
        if (e.kind != MessageKind::Receive || e.requestFields == 0 || e.code == kFree || e.irregular) continue;
        // The local services the session thread runs whatever the object (files, the line reader,
        // libraries) are no control's properties: they would act on this machine's files.
        const std::string name = e.name ? e.name : "";
        if ((e.group && std::string(e.group) == "local_files") || name.rfind("ZR_NANFOR", 0) == 0 ||
            name.rfind("ZR_EXECINDLL", 0) == 0)
            continue;
        // The modal requests wait for the user (a form's end, a file chosen, a 4GL submit): no
        // question can follow them.
        if (isModalCode(e.code)) continue;
        if (TComponentFactoryHook::hasCreator(e.code)) continue;
        bool ok = false;
        std::vector<ts::Kind> kinds = ts::kindsOfFieldList(e.request ? e.request : "", &ok);
        if (ok) out.push_back({e.code, std::move(kinds), clientAnswers(e.code)});
    }
    return out;
}

std::vector<uint16_t> createCodes() {
    std::vector<uint16_t> out;
    // LF_EXTREMES_CONTROL=<create code> drives that control alone (in shard 0), to look at one.
    const char* only = std::getenv("LF_EXTREMES_CONTROL");
    const long onlyCode = only ? std::strtol(only, nullptr, 0) : 0;
    for (const MessageCatalogueEntry& e : messageCatalogue())
        if (e.kind == MessageKind::Receive && TComponentFactoryHook::hasCreator(e.code) && e.code != kCreateForm &&
            (!only || e.code == onlyCode))
            out.push_back(e.code);
    return out;
}

// The create message of a control: its id and the form as the two handles, other fields empty.
ts::Message createMessage(uint16_t code, uint16_t id) {
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        if (e.code != code) continue;
        bool ok = false;
        std::vector<ts::Field> fields;
        int handles = 0;
        for (ts::Kind k : ts::kindsOfFieldList(e.request ? e.request : "", &ok)) {
            if (k == ts::Kind::HandleC && handles < 2) fields.push_back(f::HandleC(handles++ == 0 ? id : kForm));
            else fields.push_back(fieldOf(k, {"", 0, false}));
        }
        return {1, code, fields};
    }
    return {1, code, {}};
}

class Extremes : public ::testing::TestWithParam<int> {};

TEST_P(Extremes, EveryPropertyMessageOfEveryControlAtEveryExtremeIsAnswered) {
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    const std::vector<uint16_t> codes = createCodes();
    const std::vector<Code> messages = propertyMessages();
    if (!std::getenv("LF_EXTREMES_CONTROL")) ASSERT_GT(codes.size(), 50u);
    ASSERT_GT(messages.size(), 300u);

    // This shard's controls: every kShards-th create code.
    std::vector<std::pair<uint16_t, uint16_t>> controls;  // id, create code
    for (size_t i = size_t(GetParam()); i < codes.size(); i += kShards)
        controls.emplace_back(uint16_t(kFirstControl + i), codes[i]);
    Pack setup = form({});
    // A control whose create message the client answers is made in steps of its own: the server
    // sends nothing after such a message before its answer.
    std::vector<Pack> made;
    std::set<uint16_t> answeredCreates;
    for (const auto& [id, code] : controls) {
        const Pack placed{{id, kSetParentWindow, {f::HandleC(kForm)}}, bounds(id, 10, 10, 200, 100), {id, kShow, {}}};
        if (clientAnswers(code)) {
            answeredCreates.insert(code);
            made.push_back({createMessage(code, id)});
            made.push_back(placed);
            continue;
        }
        setup.push_back(createMessage(code, id));
        setup.insert(setup.end(), placed.begin(), placed.end());
    }
    // LF_EXTREMES_PER_QUESTION=1 asks after every message (to find the one that fails).
    const char* per = std::getenv("LF_EXTREMES_PER_QUESTION");
    const size_t perQuestion = per && std::atoi(per) > 0 ? size_t(std::atoi(per)) : kPerQuestion;
    std::vector<Pack> steps = made;
    std::vector<std::string> about(made.size(), "making the controls:");  // each step's control and value
    for (const auto& control : controls)
        for (const Value& value : kValues) {
            Pack pack;
            const std::string what = "control " + nameOf(control.second) + " at " + value.name + ":";
            for (const Code& m : messages) {
                std::vector<ts::Field> fields;
                for (ts::Kind k : m.kinds) fields.push_back(fieldOf(k, value));
                pack.push_back({control.first, m.code, std::move(fields)});
                // A message the client answers ends its pack: the server sends no more before its
                // answer (its answer is the step's question).
                if (pack.size() == perQuestion || m.answered)
                    steps.push_back(std::move(pack)), about.push_back(what), pack.clear();
            }
            if (!pack.empty()) steps.push_back(std::move(pack)), about.push_back(what);
        }
    auto describe = [&](size_t step) {
        std::string text = about[step];
        for (const ts::Message& m : steps[step]) text += " " + nameOf(m.code);
        return text;
    };

    std::set<uint16_t> answering = answeredCreates;
    for (const Code& m : messages)
        if (m.answered) answering.insert(m.code);
    HostileRun run(setup, steps);
    run.asks = [answering](const ts::Message& m) { return answering.count(m.code) != 0; };
    HostileClient c(run);
    // A menu, dialog or box a message opens is closed at once, as a user would close it.
    TClosesWhatOpens closer(20);
    // A step unanswered for a minute is a stall: the test names it rather than waiting on. (The
    // slowest real answers take seconds on a loaded two-core machine; they are printed below.)
    const bool answered = run.wait(*c, std::chrono::seconds(600), std::chrono::seconds(60));
    std::printf("shard %d: %zu controls, %zu packs of up to %zu messages, slowest answer %.3f s\n", GetParam(),
                controls.size(), steps.size(), perQuestion, run.slowest());
    const std::vector<double> times = run.stepSeconds();
    for (size_t i = 0; i < times.size() && i < steps.size(); ++i)
        if (times[i] > kSlow) std::printf("  %.3f s: %s\n", times[i], describe(i).c_str());
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << steps.size() + 1 << " questions; "
                          << (run.pending() < steps.size() ? "unanswered: " + describe(run.pending()) : std::string())
                          << "\n" << run.server->wait(1s).text();
    EXPECT_TRUE(run.end(*c));
}

INSTANTIATE_TEST_SUITE_P(Shards, Extremes, ::testing::Range(0, kShards));

}  // namespace
