#include "tests/server/browsepages.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <cstdio>

namespace ts::browse {

Pager::Pager(uint16_t id, int records, int columns, int scrollKind, int pageSize)
    : m_id(id), m_records(records), m_columns(columns), m_scrollKind(scrollKind), m_pageSize(std::max(0, pageSize)) {}

std::string Pager::text(int record, int column) {
    char buf[64];
    if (column == 1) std::snprintf(buf, sizeof buf, "%05d", record);
    else if (column == 2) std::snprintf(buf, sizeof buf, "Cliente %d", record);
    // amounts with the decimal comma of the demonstration's interface language
    else if (column == 3) std::snprintf(buf, sizeof buf, "%d,%02d", record * 7, record % 100);
    else std::snprintf(buf, sizeof buf, "r%dc%d", record, column);
    return buf;
}

std::vector<Message> Pager::setup() const {
    static const char* const kTitles[] = {"C\xF3\x64igo", "Nome", "Valor"};
    std::vector<Message> m;
    for (int c = 1; c <= m_columns; ++c) {
        const std::string title = c <= 3 ? kTitles[c - 1] : "Coluna " + std::to_string(c);
        m.push_back(
            {m_id,
             wire::ZR_TCBROWSESETCOLUMN,
             {f::Int(c), f::String(title), f::Int(c == 2 ? 60 : 30), f::Int(0), f::Boolean(false),
              f::Boolean(false), f::Color(0), f::Color(0xFFFFFF), f::Boolean(false), f::Boolean(false)}});
    }
    m.push_back({m_id, wire::ZR_TCBROWSESCROLLKIND, {f::Int(m_scrollKind)}});
    return m;
}

std::vector<Message> Pager::page(int pageSize) {
    m_pageSize = std::max(0, pageSize);
    std::vector<Message> m{{m_id, wire::ZR_TCBROWSECLEARDATA, {}}};
    for (int i = 0; i < pageSize && m_top + i <= m_records; ++i) {
        std::vector<std::string> items;
        for (int c = 1; c <= m_columns; ++c) items.push_back((c == 3 ? "N" : "C") + text(m_top + i, c));
        m.push_back({m_id, wire::ZR_TCBROWSELINETEXT, {f::Int(i + 2), f::StringList(items)}});
    }
    m.push_back({m_id, wire::ZR_TCBROWSEENDTEXT, {f::Int(m_current - m_top + 1)}});
    m.push_back({m_id, wire::ZR_TCBROWSEENDPAINT, {}});
    if (m_scrollKind == 0) {
        m.push_back({m_id, wire::ZR_TCBROWSESETVSCROLL, {f::Int(m_current), f::Int(m_records)}});
    } else {
        // the position state: 2 on the first record, 0 on the last, 1 between
        const int state = m_current <= 1 ? 2 : m_current >= m_records ? 0 : 1;
        m.push_back({m_id, wire::ZR_TCBROWSESETVSCROLL, {f::Int(m_current), f::Int(state)}});
    }
    return m;
}

bool Pager::react(const Message& request, const std::string& body, std::vector<Message>& out) {
    if (request.objectId != m_id) return false;
    auto read = [&](const char* kinds) { return decodeFields(body, parseKinds(kinds)); };
    const int last = std::max(1, m_records);
    int p = m_pageSize;
    switch (request.code) {
    case wire::ZR_TCBROWSETOP:
    case wire::ZR_TCBROWSEBOTTOM:
    case wire::ZR_TCBROWSEPAGEUP:
    case wire::ZR_TCBROWSEPAGEDOWN:
    case wire::ZR_TCBROWSELINEUP:
    case wire::ZR_TCBROWSELINEDOWN: p = int(read("Int").at(0).integer); break;
    case wire::ZR_TCBROWSEGOPOSITION: p = int(read("Boolean Int Int").at(2).integer); break;
    case wire::ZR_TCBROWSEROWSELECTED: break;
    default: return false;
    }
    p = std::max(1, p);
    const int lastTop = std::max(1, m_records - p + 1);
    switch (request.code) {
    case wire::ZR_TCBROWSETOP: m_top = m_current = 1; break;
    case wire::ZR_TCBROWSEBOTTOM:
        m_top = lastTop;
        m_current = last;
        break;
    case wire::ZR_TCBROWSEPAGEDOWN:
        m_top = std::min(m_top + p, lastTop);
        m_current = std::min(m_current + p, last);
        break;
    case wire::ZR_TCBROWSEPAGEUP:
        m_top = std::max(1, m_top - p);
        m_current = std::max(1, m_current - p);
        break;
    case wire::ZR_TCBROWSELINEDOWN:
        if (m_current < last) ++m_current;
        if (m_current > m_top + p - 1) m_top = m_current - p + 1;
        break;
    case wire::ZR_TCBROWSELINEUP:
        if (m_current > 1) --m_current;
        if (m_current < m_top) m_top = m_current;
        break;
    case wire::ZR_TCBROWSEGOPOSITION: {
        const int line = std::clamp(int(read("Boolean Int Int").at(1).integer), 1, last);
        m_current = line;
        m_top = std::min(line, lastTop);
        break;
    }
    case wire::ZR_TCBROWSEROWSELECTED: {
        // a row of the page: the cursor moves there; the page stays
        const int row = int(read("Int").at(0).integer);
        m_current = std::clamp(m_top + row - 1, 1, last);
        break;
    }
    default: break;
    }
    m_top = std::clamp(m_top, 1, lastTop);
    if (m_current < m_top) m_top = m_current;
    out = page(p);
    return true;
}

}  // namespace ts::browse
