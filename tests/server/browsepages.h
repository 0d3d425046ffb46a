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

constexpr uint16_t kCreateTCBrowse = 0x0049;
constexpr uint16_t kCreateGetDados = 0x0030;
constexpr uint16_t kCreateSelBr = 0x0047;
constexpr uint16_t kSetColumn = 0x0118;
constexpr uint16_t kClearColumn = 0x0101;
constexpr uint16_t kClearData = 0x0102;
constexpr uint16_t kEndText = 0x0106;
constexpr uint16_t kLineText = 0x0111;
constexpr uint16_t kScrollKind = 0x0116;
constexpr uint16_t kSetFreeze = 0x0119;
constexpr uint16_t kSetLineColor = 0x011A;
constexpr uint16_t kSetVScroll = 0x011C;
constexpr uint16_t kEndPaint = 0x01FC;
constexpr uint16_t kHasHeaderClick = 0x0233;
constexpr uint16_t kSetAutoEdit = 0x00C0;
// requests of the client (all with BIT_COMMIT)
constexpr uint16_t kTop = 0x811D;
constexpr uint16_t kBottom = 0x8100;
constexpr uint16_t kPageUp = 0x8114;
constexpr uint16_t kPageDown = 0x8113;
constexpr uint16_t kLineUp = 0x8112;
constexpr uint16_t kLineDown = 0x8110;
constexpr uint16_t kGoPosition = 0x810C;
constexpr uint16_t kRowSelected = 0x8115;
constexpr uint16_t kEdit = 0x8105;
constexpr uint16_t kHeaderClicked = 0x8234;
constexpr uint16_t kMarkClick = 0x801C;
constexpr uint16_t kGetDadosEdit = 0x806C;
constexpr uint16_t kGetDadosDelete = 0x806B;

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
