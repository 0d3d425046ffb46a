#include "remote/messages/irregular.h"

#include "lib_comm/connection_reader.h"

MESSAGE_ZR_PTMENUITEMS::MESSAGE_ZR_PTMENUITEMS(uint16_t objectId) : TReceiveMessage(objectId, Code)
{
}

void MESSAGE_ZR_PTMENUITEMS::Read(TConnectionReader& reader)
{
    reader.ReadZRInt(value, -1);
    reader.ReadZRStream(items, -1);
}
