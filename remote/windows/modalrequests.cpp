#include "remote/windows/modalrequests.h"

#include "remote/messages/message_base.h"
#include "remote/session/connection.h"
#include <QDialog>
#include "remote/session/terminal_hook.h"

#include <algorithm>

TModalRequests::TModalRequests(TMessageHook* owner, TTerminalMessageHook* session)
    : m_owner(owner), m_session(session) {}

TModalRequests::~TModalRequests() {
    // The hook goes with its session: nothing will answer these boxes any more.
    for (const Record& r : m_records) release(r.flag);
    m_records.clear();
}

void TModalRequests::open(TReceiveMessage* message, QDialog* box) {
    Record r{message, message ? message->takeRunningFlag() : nullptr, box};
    if (m_session) m_session->takeMainHook(m_owner);
    m_records.push_back(r);
    m_guards.emplace_back(box);
}

TReceiveMessage* TModalRequests::messageOf(const QDialog* box) const {
    for (const Record& r : m_records)
        if (r.box == box) return r.message;
    return nullptr;
}

bool TModalRequests::close(const QDialog* box) {
    auto it = std::find_if(m_records.begin(), m_records.end(), [box](const Record& r) { return r.box == box; });
    if (it == m_records.end()) return false;
    const Record r = *it;
    const auto index = it - m_records.begin();
    m_records.erase(it);
    m_guards.erase(m_guards.begin() + index);
    // The role goes back to whichever window holds it after this box, in any order the boxes close.
    if (m_session) m_session->giveBackMainHook(m_owner);
    release(r.flag);
    return true;
}

std::vector<QDialog*> TModalRequests::boxes() const {
    std::vector<QDialog*> out;
    for (const QPointer<QDialog>& g : m_guards)
        if (g) out.push_back(g.data());
    return out;
}

void TModalRequests::release(std::atomic<uint8_t>* flag) {
    if (!flag) return;
    // The byte lives in the connection's modal table: once the session has forgotten its
    // connection the table may be gone.
    THookConnection* c = m_session ? m_session->connection() : nullptr;
    if (!c) return;
    if (auto* connection = dynamic_cast<TConnection*>(c))
        connection->releaseModalSlot(flag);
    else
        flag->store(0);
}
