#pragma once
// Shared by the session tests of the entry controls: a form of controls the server builds, the
// end of the session when the form is closed, and the values the controls sent.
#include "sessiontest.h"

#include "remote/windows/windowhook.h"
#include "tests/server/demo.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace entrysession {

namespace f = ts::f;

constexpr uint16_t kForm = 100;
constexpr uint16_t kCreateForm = 0x002E, kSetStyle = 0x00F1, kSetText = 0x00F2, kShow = 0x00F7;
constexpr uint16_t kFormActivate = 0x8062, kFormEnd = 0x0063, kFree = 0x0167, kSysClose = 0x80FA;
constexpr uint16_t kSetCenturyOn = 0x00CB, kUpdateGetServerValue = 0x0208, kFocusChanged = 0x8060;
constexpr int32_t kFormStyle = 0x00CB0000;

// The form with the controls' messages (`first` goes before it), shown and activated.
inline std::vector<ts::Message> form(std::vector<std::vector<ts::Message>> fields,
                                     std::vector<ts::Message> first = {}) {
    std::vector<ts::Message> m = first;
    m.push_back({1, kSetCenturyOn, {f::Boolean(true)}});
    m.push_back({1, kCreateForm, {f::HandleC(kForm), f::HandleC(1)}});
    m.push_back({kForm, kSetStyle, {f::Int(kFormStyle)}});
    m.push_back({kForm, kSetText, {f::String("Campos")}});
    for (auto& fl : fields)
        m.insert(m.end(), fl.begin(), fl.end());
    m.push_back({kForm, kShow, {}});
    m.push_back({kForm, kFormActivate, {}});
    return m;
}

// A close request ends the form, the form's answer ends the session.
inline bool endOnClose(ts::Session& s, const ts::Message& m, bool& done) {
    if (m.code == kSysClose && m.objectId == kForm) {
        s.sendPack({{kForm, kFormEnd, {}}});
        return false;
    }
    if (m.code == ts::kReturn && m.objectId == kForm) {
        s.sendPack({{kForm, kFree, {}}, {1, ts::kQuit, {}}});
        done = true;
        return true;
    }
    return false;
}

// Closes the form once no exchange is out; the server ends it and then the session.
inline void closeForm(TWindowHook* hook, SessionClient& client, ts::Server& server) {
    EXPECT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; })); // no exchange in flight
    hook->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

inline TWindowHook* formHook(SessionClient& c) {
    return qobject_cast<TWindowHook*>(c.session->mainHook());
}

// The values of the client's ZR_UPDATEGETSERVERVALUE messages for the id, in order.
inline std::vector<ts::Variant> sentValues(const Transcript& t, uint16_t id) {
    std::vector<ts::Variant> out;
    for (int i = t.find(kUpdateGetServerValue, id); i >= 0; i = t.find(kUpdateGetServerValue, id, i + 1))
        out.push_back(t.fields(i, "Value").at(0).variant);
    return out;
}

// The demonstration served after the broker's handshake.
inline ts::Script demoScript(const ts::demo::Options& options) {
    ts::Script script;
    script.expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, options);
    return script;
}

} // namespace entrysession
