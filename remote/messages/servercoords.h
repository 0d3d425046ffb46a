#pragma once
// The coordinate reports of a window and of the controls aligned in it, handed to the connection as
// one message: each record is written as an entry of its own (the fields of
// ZR_UPDATESERVERCOORDS, under the record's object id) straight into the pack being built. A click
// on a form of hundreds of aligned controls thus parks one message instead of hundreds, with the
// same entries in the same order.
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"

#include <cstdint>
#include <vector>

class TServerCoordsMessage final : public TSendMessage {
public:
    static constexpr uint16_t Code = ZR_UPDATESERVERCOORDS;

    struct Record {
        uint16_t objectId = 0;
        int16_t left = 0, top = 0, width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    };

    // `objectId`: the window's. It does not wait.
    explicit TServerCoordsMessage(uint16_t objectId);
    // The fields of one record, as ZR_UPDATESERVERCOORDS writes them.
    static void WriteRecord(const Record& record, TConnectionReader& reader);
    // Hands the records' storage back once they are written: the next report takes it again, so
    // that a click on a form of hundreds of aligned controls neither allocates its records nor
    // touches fresh pages for them (the message itself is deleted much later). `records` is left
    // empty.
    void releaseRecords();

    std::vector<Record> records;
};
