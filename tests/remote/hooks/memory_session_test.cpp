// The memory a received message holds, through real sessions against the test server: the process's
// resident size at each answer over a stream of large messages, at a steady pace and back to back.
// What a message holds is given back once it has been carried out, so the resident size stays where
// the first message left it instead of growing by what every message held.
//
// The address sanitizer keeps freed memory in its quarantine (256 MB unless told) before it reuses
// it; this program keeps a small one, so that the resident size shows what the client holds rather
// than what the sanitizer holds back.
#include "hostilesession.h"

#include "tests/support/wirecodes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

using namespace hostile;

// Resident memory of this process, in MiB.
long residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A compressed frame of one message whose only field is a list of `count` texts made by `text`; the
// texts' bytes on the wire (count and NULs included) go to `wireBytes`.
template <class Text>
std::string listFrame(uint16_t id, uint16_t code, uint32_t count, Text text, size_t& wireBytes) {
    std::string body;
    for (int i = 0; i < 4; ++i) body.push_back(char((count >> (8 * i)) & 0xFF));
    for (uint32_t i = 0; i < count; ++i) {
        body += text(i);
        body.push_back('\0');
    }
    wireBytes = body.size();
    return ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(id, code, body)}), ts::Framing::Compressed);
}

struct Case {
    const char* name;
    uint16_t createCode;
    uint16_t listCode;
    uint32_t texts;
    bool empty;       // empty texts (else "Opção <n>")
    int messages;
    std::chrono::milliseconds pace;
};

// Sends `c.messages` of the list message to the control, each as its own step, and returns the
// resident size at each answer (the set-up's first).
std::vector<long> residentOverTheStream(const Case& c, size_t& wireBytes) {
    constexpr uint16_t kControl = 300;
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    const std::string frame = listFrame(kControl, c.listCode, c.texts,
                                        [&](uint32_t i) { return c.empty ? std::string() : "Op\xE7\xE3o " + std::to_string(i); },
                                        wireBytes);
    std::vector<Pack> steps(size_t(c.messages));
    std::mutex lock;
    std::vector<long> resident;
    HostileRun run(form({control(c.createCode, kControl)}), steps, std::chrono::seconds(240));
    for (int i = 0; i < c.messages; ++i) run.rawFrames[size_t(i)] = frame;
    run.pace = c.pace;
    run.answeredStep = [&](int) {
        std::lock_guard<std::mutex> g(lock);
        resident.push_back(residentMiB());
    };
    HostileClient client(run);
    const bool answered = run.wait(*client, std::chrono::minutes(20), std::chrono::seconds(240));
    EXPECT_TRUE(answered) << c.name << ": answered " << run.answered.load() << " of " << c.messages + 1;
    EXPECT_TRUE(run.end(*client));
    std::lock_guard<std::mutex> g(lock);
    return resident;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReceivedMemory : public ::testing::TestWithParam<Case> {};

// The resident size after the first message was carried out is the baseline (the control's own
// entries, the pack and the inflater at their size); every later answer finds at most one message's
// worth and a bounded working amount above it, however many messages have come. (Kept until 250
// messages or 5 s of quiet, ten radio lists of two million texts 2 s apart took the resident size
// from 134 to 958 MB, three combo lists of twenty million empty texts to 2.85 GB.)
TEST_P(ReceivedMemory, IsGivenBackOnceTheMessageIsCarriedOut) {
    const Case& c = GetParam();
    size_t wireBytes = 0;
    const std::vector<long> resident = residentOverTheStream(c, wireBytes);
    ASSERT_EQ(resident.size(), size_t(c.messages) + 1);
    const long wireMiB = long(wireBytes >> 20) + 1;
    std::printf("%s: %u texts (%ld MiB on the wire) a message; resident MiB at each answer:", c.name, c.texts, wireMiB);
    for (long r : resident) std::printf(" %ld", r);
    std::printf("\n");
    const long baseline = resident[1];
    const long most = *std::max_element(resident.begin() + 1, resident.end());
    // One message read while the one before is still being given back, each about its wire bytes
    // (the pack it came in, its list), and what the session's own allocations add meanwhile.
    EXPECT_LT(most - baseline, 3 * wireMiB + 32) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReceivedMemory,
    ::testing::Values(
        // Refused by the group (a list longer than it shows): the message alone holds the texts.
        Case{"radio lists at a steady pace", wire::ZR_CREATERADIOBUTTON, wire::ZR_SETRADIOITEMS, 2000000, false, 8,
             std::chrono::milliseconds(1000)},
        // The box keeps its bound of entries; the rest is the message's alone.
        Case{"combo lists back to back", wire::ZR_CREATECOMBOBOX, wire::ZR_SETCOMBOARRAY, 20000000, true, 3,
             std::chrono::milliseconds(0)}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(info.param.pace.count() > 0 ? "RadioListsAtASteadyPace" : "ComboListsBackToBack");
    });

}  // namespace
