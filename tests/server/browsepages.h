// The server's side of a browse: a record set that lives on the server, with its cursor (the first
// record of the page and the current record). Every navigation request of the client moves the
// cursor and is followed by the page: the rows of the page, the end of text with the current line,
// the end of paint and the scroll position. Written from the wire tables, like the rest of the
// test server (no client code).
#pragma once
#include "tests/server/codec.h"

#include <string>
#include <vector>

namespace ts::browse {

class Pager {
public:
    // `records` records of `columns` columns; `scrollKind` 0 (a scroll bar) or 1 (buttons);
    // `pageSize` the rows of the page the browse shows before it asks for any (a page made by
    // another pager, sent with the form).
    Pager(uint16_t id, int records, int columns, int scrollKind = 0, int pageSize = 0);

    uint16_t id() const { return m_id; }
    int top() const { return m_top; }
    int current() const { return m_current; }
    int lastPageSize() const { return m_pageSize; }
    // The text of a cell (record and column from 1) without its type letter.
    static std::string text(int record, int column);

    // The column definitions and the scroll kind.
    std::vector<Message> setup() const;
    // The page for `pageSize` rows: cleared rows, the lines, end of text, end of paint, scroll
    // position. The size is the browse's page from then on.
    std::vector<Message> page(int pageSize);
    // A navigation request of the browse (`body` its fields as received) moves the cursor; true
    // and the page in `out` when it was one. A request without a page size (a row selected)
    // answers with a page of the size the browse shows.
    bool react(const Message& request, const std::string& body, std::vector<Message>& out);

private:
    uint16_t m_id;
    int m_records;
    int m_columns;
    int m_scrollKind;
    int m_top = 1;
    int m_current = 1;
    int m_pageSize = 0;
};

}  // namespace ts::browse
