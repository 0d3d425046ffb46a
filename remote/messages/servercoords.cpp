#include "remote/messages/servercoords.h"

#include "lib_comm/connection_reader.h"

TServerCoordsMessage::TServerCoordsMessage(uint16_t objectId) : TSendMessage(objectId, Code, 0)
{
}

void TServerCoordsMessage::WriteRecord(const Record& record, TConnectionReader& reader)
{
    reader.WriteZRCoords(record.left, -1);
    reader.WriteZRCoords(record.top, -1);
    reader.WriteZRCoords(record.width, -1);
    reader.WriteZRCoords(record.height, -1);
    reader.WriteZRCoords(record.clientWidth, -1);
    reader.WriteZRCoords(record.clientHeight, -1);
}
