// The dial-up layer: without a dial-up service (this machine), and over a stand-in service that a
// test installs as the platform's, to show what the layer does with the service's answers.
#include "lib_comm/ras.h"

#include "platform/ras.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using platform::RasDialParams;
using platform::RasEntryProperties;
using platform::RasService;

struct FakeState {
    std::map<std::string, RasEntryProperties> entries;
    std::map<std::string, RasDialParams> params;
    std::vector<std::string> devices{"modem1", "isdn2"};
    unsigned dialStart = 0; // result of dial()
    bool connect = true;    // the dial reaches the connected state
    bool neverEnd = false;  // the dial waits until cancelled
    std::atomic<bool> dialling{false};  // a never-ending dial has begun
    unsigned enumResult = 0;
    bool connected = false;
    int hangUps = 0;
    RasDialParams dialled;
    RasEntryProperties written;
    bool removedPassword = false;
};

class FakeService : public RasService {
public:
    explicit FakeService(FakeState* s) : s(s) {}
    unsigned dial(const RasDialParams& p, std::function<void(unsigned, unsigned)> notify,
                  uint64_t* handle) override {
        s->dialled = p;
        *handle = 42;
        if (s->dialStart) return s->dialStart;
        notify(1, 0);
        if (s->neverEnd) {
            s->dialling = true;
            return 0;
        }
        if (s->connect) {
            s->connected = true;
            notify(StateConnected, 0);
        } else {
            notify(5, 678);
        }
        return 0;
    }
    unsigned hangUp(uint64_t) override {
        ++s->hangUps;
        s->connected = false;
        return 0;
    }
    unsigned connectState(uint64_t h, unsigned* state) override {
        if (h != 42) return ErrorInvalidHandle;
        *state = s->connected ? StateConnected : StateDisconnected;
        return 0;
    }
    unsigned enumDevices(std::vector<std::string>* n) override {
        *n = s->devices;
        return s->enumResult;
    }
    unsigned enumConnections(std::vector<std::string>* n) override {
        if (s->connected) n->push_back("Office");
        return s->enumResult;
    }
    unsigned enumEntries(std::vector<std::string>* n) override {
        for (const auto& e : s->entries)
            n->push_back(e.first);
        return s->enumResult;
    }
    unsigned getEntryProperties(const std::string& e, RasEntryProperties* p) override {
        auto it = s->entries.find(e);
        if (it == s->entries.end()) return 623;
        *p = it->second;
        return 0;
    }
    unsigned setEntryProperties(const std::string& e, const RasEntryProperties& p) override {
        s->written = p;
        s->entries[e] = p;
        return 0;
    }
    unsigned getDialParams(const std::string& e, RasDialParams* p) override {
        auto it = s->params.find(e);
        if (it == s->params.end()) return 623;
        *p = it->second;
        return 0;
    }
    unsigned setDialParams(const RasDialParams& p, bool remove) override {
        s->removedPassword = remove;
        RasDialParams& stored = s->params[p.entry];
        const std::string keep = stored.password;
        stored = p;
        if (remove)
            stored.password.clear();
        else if (p.password.empty())
            stored.password = keep;
        return 0;
    }
    unsigned validateEntryName(const std::string& e) override { return s->entries.count(e) ? 183 : 0; }
    unsigned deleteEntry(const std::string& e) override { return s->entries.erase(e) ? 0 : 623; }
    unsigned renameEntry(const std::string& a, const std::string& b) override {
        auto it = s->entries.find(a);
        if (it == s->entries.end()) return 623;
        s->entries[b] = it->second;
        s->entries.erase(it);
        return 0;
    }

private:
    FakeState* s;
};

class RasLayer : public ::testing::Test {
protected:
    void SetUp() override {
        state.entries["Office"] = RasEntryProperties{"11", "5551234", "modem", "modem1", 4, 0};
        state.params["Office"] = RasDialParams{"Office", "5551234", "ana", "saved"};
        platform::setRasServiceLoader([this] { return std::make_unique<FakeService>(&state); });
        ras = std::make_unique<tRASLocal>();
        ras->hangUpPollMs = 1;
    }
    void TearDown() override {
        ras.reset();
        platform::setRasServiceLoader({});
    }
    FakeState state;
    std::unique_ptr<tRASLocal> ras;
};

} // namespace

TEST(RasNoService, EveryOperationAnswersTheMissingServiceCode) {
    tRASLocal ras;
    tString a, b, c, d;
    const tString e("Office");
    EXPECT_EQ(ras.Dial(e, "u", "p", ""), RasNoLibrary);
    EXPECT_EQ(ras.EnumDevices(), RasNoLibrary);
    EXPECT_EQ(ras.EnumConnections(), RasNoLibrary);
    EXPECT_EQ(ras.EnumEntries(), RasNoLibrary);
    EXPECT_EQ(ras.SetEntryProperties(e, "", "m", "1", "2", "", true, true, true, true, true), RasNoLibrary);
    EXPECT_EQ(ras.GetEntryProperties(e, a, b, c, d), RasNoLibrary);
    EXPECT_EQ(ras.SetEntryDialParams(e, "1", "u", "p"), RasNoLibrary);
    EXPECT_EQ(ras.GetEntryDialParams(e, a, b), RasNoLibrary);
    EXPECT_EQ(ras.ClearEntryPassword(e), RasNoLibrary);
    EXPECT_EQ(ras.DoesEntryExist(e), RasNoLibrary);
    EXPECT_EQ(ras.ValidateEntryName(e), RasNoLibrary);
    EXPECT_EQ(ras.DeleteEntry(e), RasNoLibrary);
    EXPECT_EQ(ras.RenameEntry(e, "x"), RasNoLibrary);
    EXPECT_EQ(ras.GetEntryPhoneNumber(e, a, b), RasNoLibrary);
    EXPECT_EQ(ras.GetEntryUserName(e, a), RasNoLibrary);
    EXPECT_EQ(ras.GetEntryPassword(e, a), RasNoLibrary);
    // Without a list or a dialled connection nothing needs the service.
    EXPECT_EQ(ras.GetDeviceCount(), 4294967295.0);
    EXPECT_EQ(ras.GetConnectionCount(), -1);
    EXPECT_EQ(ras.GetEntryCount(), -1);
    EXPECT_EQ(ras.GetDevice(1, a), RasFailed);
    EXPECT_EQ(ras.HangUp(), RasNoConnection);
    EXPECT_FALSE(ras.IsConnected());
    EXPECT_EQ(ras.HangUpConnection(), -1);
    EXPECT_EQ(ras.GetLastRasError(), 0.0);
}

TEST_F(RasLayer, ListsAreMadeOnceAndReadByPosition) {
    tString name = "stale";
    EXPECT_EQ(ras->GetDevice(1, name), RasFailed);
    EXPECT_EQ(name, "");
    ASSERT_EQ(ras->EnumDevices(), RasOk);
    EXPECT_EQ(ras->GetDeviceCount(), 2.0);
    const struct {
        int index;
        int result;
        const char* name;
    } cases[] = {{1, RasOk, "modem1"},
                 {2, RasOk, "isdn2"},
                 {0, RasBadIndex, ""},
                 {3, RasBadIndex, ""},
                 {-1, RasBadIndex, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ras->GetDevice(c.index, name), c.result) << c.index;
        EXPECT_EQ(name, c.name) << c.index;
    }
    ASSERT_EQ(ras->EnumEntries(), RasOk);
    EXPECT_EQ(ras->GetEntryCount(), 1);
    EXPECT_EQ(ras->GetEntry(1, name), RasOk);
    EXPECT_EQ(name, "Office");
    // A failed listing drops the old list.
    state.enumResult = 610;
    EXPECT_EQ(ras->EnumDevices(), RasEnumFailed);
    EXPECT_EQ(ras->GetLastRasError(), 610.0);
    EXPECT_EQ(ras->GetDeviceCount(), 4294967295.0);
    EXPECT_EQ(ras->GetConnectionCount(), -1);
}

TEST_F(RasLayer, EntriesAndDialParameters) {
    tString a, b, c, d;
    EXPECT_EQ(ras->DoesEntryExist("Office"), 0);
    EXPECT_EQ(ras->DoesEntryExist("Nowhere"), 1);
    EXPECT_EQ(ras->ValidateEntryName("Office"), RasFailed);
    EXPECT_EQ(ras->GetLastRasError(), 183.0);
    EXPECT_EQ(ras->ValidateEntryName("New"), RasOk);

    EXPECT_EQ(ras->GetEntryProperties("Office", a, b, c, d), RasOk);
    EXPECT_EQ(a, "11");
    EXPECT_EQ(b, "5551234");
    EXPECT_EQ(c, "modem");
    EXPECT_EQ(d, "modem1");
    EXPECT_EQ(ras->GetEntryProperties("Nowhere", a, b, c, d), RasFailed);
    EXPECT_EQ(ras->GetLastRasError(), 623.0);
    EXPECT_EQ(a, "");

    EXPECT_EQ(ras->GetEntryPhoneNumber("Office", a, b), RasOk);
    EXPECT_EQ(a, "5551234");
    EXPECT_EQ(b, "11");
    EXPECT_EQ(ras->GetEntryDialParams("Office", a, b), RasOk);
    EXPECT_EQ(a, "ana");
    EXPECT_EQ(b, "");
    EXPECT_EQ(ras->GetEntryUserName("Office", a), RasOk);
    EXPECT_EQ(a, "ana");
    EXPECT_EQ(ras->GetEntryPassword("Office", a), RasOk);
    EXPECT_EQ(a, "saved");

    // New parameters keep a saved password when none is given; clearing removes it.
    EXPECT_EQ(ras->SetEntryDialParams("Office", "999", "bia", ""), RasOk);
    EXPECT_EQ(ras->GetEntryPassword("Office", a), RasOk);
    EXPECT_EQ(a, "saved");
    EXPECT_EQ(ras->ClearEntryPassword("Office"), RasOk);
    EXPECT_TRUE(state.removedPassword);
    EXPECT_EQ(ras->GetEntryPassword("Office", a), RasOk);
    EXPECT_EQ(a, "");

    // Texts are cut to the service's fields; a text longer than the answer buffer is refused.
    EXPECT_EQ(ras->SetEntryDialParams("Office", tString(300, '9'), tString(300, 'u'), "p"), RasOk);
    EXPECT_EQ(state.params["Office"].phoneNumber.size(), 128u);
    EXPECT_EQ(state.params["Office"].userName.size(), 256u);
    state.params["Office"].userName = std::string(2048, 'u');
    EXPECT_EQ(ras->GetEntryUserName("Office", a), RasTooLong);

    EXPECT_EQ(ras->RenameEntry("Office", "Home"), RasOk);
    EXPECT_EQ(ras->DoesEntryExist("Home"), 0);
    EXPECT_EQ(ras->DeleteEntry("Home"), RasOk);
    EXPECT_EQ(ras->DeleteEntry("Home"), RasFailed);
}

TEST_F(RasLayer, EntryPropertiesTakeProtocolsAndOptionsFromTheFlags) {
    const struct {
        bool ip, ipx, netBeui, compression, header;
        unsigned protocols, options;
    } cases[] = {
        {false, false, false, false, false, 0, 0}, {true, false, false, false, false, 4, 0},
        {false, true, true, false, false, 3, 0},   {false, false, false, true, false, 0, 0x200},
        {true, true, true, true, true, 7, 0x208},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ras->SetEntryProperties("New", "ignored", "modem1", "0123456789AB", "5550000", "ignored",
                                          c.ip, c.ipx, c.netBeui, c.compression, c.header),
                  RasOk);
        EXPECT_EQ(state.written.protocols, c.protocols);
        EXPECT_EQ(state.written.options, c.options);
        EXPECT_EQ(state.written.areaCode, "0123456789");
        EXPECT_EQ(state.written.deviceName, "modem1");
        EXPECT_EQ(state.written.localPhoneNumber, "5550000");
    }
}

TEST_F(RasLayer, DialConnectsAndHangsUp) {
    ASSERT_EQ(ras->Dial("Office", "bia", "pw", ""), RasOk);
    // The stored parameters are read first, then replaced by the request's texts (empty ones too).
    EXPECT_EQ(state.dialled.entry, "Office");
    EXPECT_EQ(state.dialled.userName, "bia");
    EXPECT_EQ(state.dialled.password, "pw");
    EXPECT_EQ(state.dialled.phoneNumber, "");
    EXPECT_TRUE(ras->IsConnected());
    EXPECT_EQ(ras->GetDialState(), static_cast<double>(RasService::StateConnected));
    ASSERT_EQ(ras->EnumConnections(), RasOk);
    EXPECT_EQ(ras->GetConnectionCount(), 1);
    EXPECT_EQ(ras->HangUp(), RasOk);
    EXPECT_EQ(state.hangUps, 1);
    EXPECT_FALSE(ras->IsConnected());
    EXPECT_EQ(ras->HangUp(), RasNoConnection);
}

TEST_F(RasLayer, DialFailuresAndCancel) {
    state.dialStart = 633;
    EXPECT_EQ(ras->Dial("Office", "", "", ""), RasDialFailed);
    EXPECT_EQ(ras->GetLastRasError(), 633.0);
    EXPECT_EQ(ras->HangUp(), RasNoConnection);

    state.dialStart = 0;
    state.connect = false;
    EXPECT_EQ(ras->Dial("Office", "", "", ""), RasNotConnected);
    EXPECT_EQ(ras->GetDialState(), static_cast<double>((678u << 16) | 5u));
    EXPECT_EQ(ras->HangUp(), RasNoConnection);

    // A dial that never ends is ended by a cancel request from another party.
    state.neverEnd = true;
    std::thread canceller([this] {
        // Once the dial has begun (a cancel before it would be no cancel of it); bounded so that a
        // dial that never began still gets its cancel and the test its failure.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !state.dialling.load() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ras->CancelDial();
    });
    EXPECT_EQ(ras->Dial("Office", "", "", ""), RasNotConnected);
    canceller.join();
    EXPECT_GE(state.hangUps, 2);
}
