#pragma once
// The server side of the printing session tests: after the client's announcement it sends the packs
// a test hands over one at a time and reads the client's messages until the pack's answers are in.
#include "sessiontest.h"
#include "tests/support/wirecodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// The server's side: after the client's announcement it sends the packs the test hands over one at
// a time, and reads the client's messages until the pack's answers are all in.
class PrintServer {
public:
    Transcript transcript;
    // How long the server waits for the client's next message (a dialog the client shows keeps it
    // quiet until the user ends it).
    std::chrono::milliseconds quiet{kClientLimit};

    ts::Script script() {
        ts::Script s;
        s.timeout(quiet).expectHello({}, true).reply(ts::BrokerReply::accept());
        s.call("printing", [this](ts::Session& session) {
            std::optional<ts::Received> first = session.nextOrClose();  // the announcement
            if (!first) return;
            transcript.add(*first);
            for (;;) {
                std::vector<ts::Message> next;
                {
                    std::unique_lock<std::mutex> g(m_lock);
                    if (!m_wake.wait_for(g, std::chrono::seconds(60), [&] { return !m_packs.empty() || m_finished; }))
                        return;
                    if (m_packs.empty()) break;
                    next = std::move(m_packs.front());
                    m_packs.pop_front();
                }
                // As the server does: a pack ends with a message it waits for, and the next pack
                // goes once the answer is in.
                std::vector<ts::Message> pack;
                for (size_t i = 0; i < next.size(); ++i) {
                    pack.push_back(next[i]);
                    const bool waits = answers(next[i].code);
                    if (!waits && i + 1 < next.size()) continue;
                    session.sendPack(pack);
                    pack.clear();
                    while (waits) {
                        std::optional<ts::Received> r = session.nextOrClose();
                        if (!r) return;
                        transcript.add(*r);
                        if (r->message.code == wire::ZR_RETURN) {
                            ++m_answers;
                            break;
                        }
                        if (r->message.code & wire::BIT_COMMIT)
                            session.sendPack({ts::Message{r->message.objectId, wire::ZR_RETURN, {}}});
                    }
                }
            }
            session.sendPack({{1, wire::ZR_QUIT, {}}});
            while (session.nextOrClose()) {
            }
        });
        return s;
    }

    // The codes the server waits for besides those with the commit bit.
    explicit PrintServer(std::set<uint16_t> alsoAnswered = {}) : m_alsoAnswered(std::move(alsoAnswered)) {}

    bool answers(uint16_t code) const { return (code & wire::BIT_COMMIT) || m_alsoAnswered.count(code) != 0; }

    // Sends the messages; true once the client has answered every one the server waits for.
    bool exchange(std::vector<ts::Message> messages) {
        int waits = 0;
        for (const auto& m : messages) waits += answers(m.code);
        const int target = m_answers.load() + waits;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_packs.push_back(std::move(messages));
        }
        m_wake.notify_all();
        const bool ok = pumpUntil([&] { return m_answers.load() >= target; }, kClientLimit);
        if (!ok)
            for (const auto& m : transcript.messages())
                std::fprintf(stderr, "client sent %04x to %u\n", m.code, m.objectId);
        return ok;
    }
    void finish() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_finished = true;
        }
        m_wake.notify_all();
    }
    // The last answer's fields, decoded by the kinds.
    std::vector<ts::Field> lastAnswer(const char* kinds) {
        const auto all = transcript.messages();
        for (int i = int(all.size()) - 1; i >= 0; --i)
            if (all[i].code == wire::ZR_RETURN) return transcript.fields(i, kinds);
        return {};
    }

private:
    std::set<uint16_t> m_alsoAnswered;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::vector<ts::Message>> m_packs;
    bool m_finished = false;
    std::atomic<int> m_answers{0};
};
