#pragma once
// Forms of controls through a real session against the test server: the messages that make a form
// and place its controls, the close that ends form and session, the answer to the client's
// waiting value messages, and the values the client sent, decoded by the server's codec.
#include "sessiontest.h"

#include "remote/windows/windowhook.h"
#include "tests/support/wirecodes.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

namespace formsession {

constexpr uint16_t kForm = 100;
constexpr int32_t kFormStyle = 0x00CB0000;

// A control made by its create code under the form at row `row`, then `setup`, then shown.
inline std::vector<ts::Message> control(uint16_t createCode, uint16_t id, int row, std::vector<ts::Message> setup,
                                        int height = 24) {
    std::vector<ts::Message> m{{1, createCode, {ts::f::HandleC(id), ts::f::HandleC(kForm)}},
                               {id, wire::ZR_SETPARENTWINDOW, {ts::f::HandleC(kForm)}},
                               {id,
                                wire::ZR_SETBOUNDS,
                                {ts::f::Boolean(false), ts::f::Coords(20), ts::f::Coords(10 + row * 40),
                                 ts::f::Coords(200), ts::f::Coords(height)}}};
    m.insert(m.end(), setup.begin(), setup.end());
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

// A control made by its create code under `parent`, inside `window`, at the bounds, then shown.
inline std::vector<ts::Message> placed(uint16_t code, uint16_t id, uint16_t parent, uint16_t window, QRect r,
                                       std::vector<ts::Message> setup = {}) {
    std::vector<ts::Message> m{{1, code, {ts::f::HandleC(id), ts::f::HandleC(parent)}},
                               {id, wire::ZR_SETPARENTWINDOW, {ts::f::HandleC(window)}},
                               {id,
                                wire::ZR_SETBOUNDS,
                                {ts::f::Boolean(false), ts::f::Coords(r.x()), ts::f::Coords(r.y()),
                                 ts::f::Coords(r.width()), ts::f::Coords(r.height())}}};
    m.insert(m.end(), setup.begin(), setup.end());
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

inline std::vector<ts::Message> form(std::vector<std::vector<ts::Message>> controls) {
    std::vector<ts::Message> m{{1, wire::ZR_CREATEFORM, {ts::f::HandleC(kForm), ts::f::HandleC(1)}},
                               {kForm, wire::ZR_SETSTYLE, {ts::f::Int(kFormStyle)}},
                               {kForm, wire::ZR_SETTEXT, {ts::f::String("Controles")}}};
    for (auto& c : controls) m.insert(m.end(), c.begin(), c.end());
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// The value messages that wait without BIT_COMMIT get their answer; a close request ends the
// form, the form's answer the session. True when the message was answered here.
inline bool answer(ts::Session& s, const ts::Message& m, bool& done) {
    if (m.code == wire::ZR_UPDATESERVERVALUE || m.code == wire::ZR_SLIDERCHANGE ||
        m.code == wire::ZR_SPINBOXCHANGE) {
        s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
        return true;
    }
    return endFormOnClose(s, m, done, kForm);
}

// A form's set-up sent inside the exchange of its first state report (ZR_TWINSTATE), in packs that
// each end with one question (a message the client answers ends its pack); the next pack goes when
// the question is answered, the report's answer after the last one. Used on the server's thread;
// `done` may be read anywhere.
struct SetupPacks {
    // Whether the client answers a message (BIT_COMMIT unless told otherwise).
    std::function<bool(const ts::Message&)> asks = [](const ts::Message& m) {
        return (m.code & wire::BIT_COMMIT) != 0;
    };
    std::vector<std::vector<ts::Message>> packs;
    std::atomic<bool> done{false};

    void split(const std::vector<ts::Message>& all) {
        packs.emplace_back();
        for (const ts::Message& m : all) {
            packs.back().push_back(m);
            if (asks(m)) packs.emplace_back();
        }
        if (packs.back().empty()) packs.pop_back();
    }
    // True when the message belonged to the set-up's exchange (and was answered here).
    bool react(ts::Session& s, const ts::Message& m) {
        if (m.code == wire::ZR_TWINSTATE && m.objectId == kForm && !started) {
            started = true;
            sendNext(s);
            return true;
        }
        if (m.code == wire::ZR_RETURN && asking != 0 && m.objectId == asking) {
            sendNext(s);
            return true;
        }
        return false;
    }

private:
    void sendNext(ts::Session& s) {
        asking = 0;
        std::vector<ts::Message> pack = next < packs.size() ? packs[next++] : std::vector<ts::Message>{};
        if (!pack.empty() && asks(pack.back())) {
            asking = pack.back().objectId;
            s.sendPack(pack);
            return;
        }
        pack.push_back({kForm, wire::ZR_RETURN, {}});
        done = true;
        s.sendPack(pack);
    }
    size_t next = 0;
    bool started = false;
    uint16_t asking = 0;
};

inline TWindowHook* formHook(SessionClient& c) {
    return c.session ? qobject_cast<TWindowHook*>(c.session->mainHook()) : nullptr;
}

// The form once shown, active, holding no input back and with `ready` true; null when the session
// ended first (its end frees the form: nothing of it is read then).
template <class F>
TWindowHook* activeForm(SessionClient& c, F ready) {
    auto shown = [&] {
        TWindowHook* h = formHook(c);
        return h && h->widget() && h->widget()->isVisible() && ready();
    };
    if (!pumpUntil([&] { return c.ended() || shown(); }, kClientLimit) || c.ended()) return nullptr;
    QPointer<TWindowHook> hook = formHook(c);
    QPointer<QWidget> window = hook->widget();
    window->activateWindow();
    if (!pumpUntil([&] { return !hook || !window || (window->isActiveWindow() && hook->blockCount() == 0); },
                   kClientLimit))
        return nullptr;
    return window ? hook.data() : nullptr;
}

// Waits until the window holds no input back.
inline bool settled(TWindowHook* hook) {
    QPointer<TWindowHook> alive(hook);  // a session that ended frees its form: fail, do not read it
    return pumpUntil([&] { return !alive || alive->blockCount() == 0; }, kClientLimit) && alive;
}

// Runs the action, then: the window held input back (the message the action sent waits for its
// answer; on a fast loopback the answer may already have come, so a hold that began and ended counts
// too), and the answer came.
template <class F>
bool waits(TWindowHook* hook, F action) {
    QPointer<TWindowHook> alive(hook);
    if (!alive) return false;
    const unsigned holds = alive->holdsStarted();
    action();
    const bool blocked = alive && (alive->blockCount() > 0 || alive->holdsStarted() > holds);
    return settled(alive) && blocked;
}

inline bool focusOn(QWidget* w, TWindowHook* hook) {
    QPointer<QWidget> field(w);
    QPointer<TWindowHook> alive(hook);
    if (!field || !alive) return false;
    field->setFocus(Qt::TabFocusReason);
    return pumpUntil([&] { return !alive || !field || (field->hasFocus() && alive->blockCount() == 0); },
                     kClientLimit) &&
           alive && field;
}

// Closes the form once no exchange is out; the server ends it and then the session.
inline void closeForm(TWindowHook* hook, SessionClient& client, ts::Server& server) {
    QPointer<TWindowHook> alive(hook);
    EXPECT_TRUE(settled(alive));  // no exchange in flight
    if (alive && alive->widget()) alive->widget()->close();
    else ADD_FAILURE() << "the form went before the test closed it";
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
    ts::Result r = server.wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
}

// The first field of each message with that code and id, decoded by `kind`, in order.
inline std::vector<ts::Field> sent(const Transcript& t, uint16_t code, uint16_t id, const char* kind) {
    std::vector<ts::Field> out;
    for (int i = t.find(code, id); i >= 0; i = t.find(code, id, i + 1)) out.push_back(t.fields(i, kind).at(0));
    return out;
}

inline std::vector<ts::Variant> sentValues(const Transcript& t, uint16_t id) {
    std::vector<ts::Variant> out;
    for (const ts::Field& f : sent(t, wire::ZR_UPDATESERVERVALUE, id, "Value")) out.push_back(f.variant);
    return out;
}

inline std::vector<int64_t> sentInts(const Transcript& t, uint16_t code, uint16_t id) {
    std::vector<int64_t> out;
    for (const ts::Field& f : sent(t, code, id, "Int")) out.push_back(f.integer);
    return out;
}

}  // namespace formsession
