#pragma once
// Shared by the session tests of the entry controls: a form of controls the server builds, the
// end of the session when the form is closed, the values the controls sent, and the server's date
// serials. Built on the windows' form helpers.
#include "formsession.h"

#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

namespace entrysession {

namespace f = ts::f;

using formsession::closeForm;
using formsession::formHook;
using wire::ZR_CREATEFORM;
using wire::ZR_FOCUSCHANGED;
using formsession::kForm;
using wire::ZR_FORMACTIVATE;
using formsession::kFormStyle;
using wire::ZR_SETSTYLE;
using wire::ZR_SETTEXT;
using wire::ZR_SHOW;

// A date serial counted from 30 December 1899 (the server's own arithmetic).
inline double serial(int y, int m, int d) {
    auto days = [](int y, int m, int d) {  // days from civil, 1 March based
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    return double(days(y, m, d) - days(1899, 12, 30));
}

// The form with the controls' messages (`first` goes before it), shown and activated.
inline std::vector<ts::Message> form(std::vector<std::vector<ts::Message>> fields,
                                     std::vector<ts::Message> first = {}) {
    std::vector<ts::Message> m = first;
    m.push_back({1, wire::ZR_SETCENTURYON, {f::Boolean(true)}});
    m.push_back({1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}});
    m.push_back({kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}});
    m.push_back({kForm, wire::ZR_SETTEXT, {f::String("Campos")}});
    for (auto& fl : fields)
        m.insert(m.end(), fl.begin(), fl.end());
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// A close request ends the form, the form's answer ends the session.
inline bool endOnClose(ts::Session& s, const ts::Message& m, bool& done) { return endFormOnClose(s, m, done, kForm); }

// The values of the client's ZR_UPDATEGETSERVERVALUE messages for the id, in order.
inline std::vector<ts::Variant> sentValues(const Transcript& t, uint16_t id) {
    std::vector<ts::Variant> out;
    for (const ts::Field& fl : formsession::sent(t, wire::ZR_UPDATEGETSERVERVALUE, id, "Value"))
        out.push_back(fl.variant);
    return out;
}

// The demonstration served after the broker's handshake. It waits for its user: a loaded machine may
// leave the client quiet for many seconds between two messages, and a server that gave up then would
// end the session (and free the form) under the test. Its server waits as long for the client's
// connection ({.acceptWithin = 60 s}).
inline ts::Script demoScript(const ts::demo::Options& options) {
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, options);
    return script;
}

}  // namespace entrysession
