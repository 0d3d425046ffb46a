#include "remote/messages/servercoords.h"

#include "lib_comm/connection_reader.h"

#include <mutex>
#include <utility>

namespace {

// Storage of records handed back by sent reports (taken by the GUI thread, given back by the
// session thread). A few are kept, none larger than a bound, so that what stays allocated is small.
constexpr size_t kKeptStorages = 2;
constexpr size_t kKeptRecords = 4096;

struct KeptStorage {
    std::mutex lock;
    std::vector<TServerCoordsMessage::Record> storages[kKeptStorages];
    size_t count = 0;
};

KeptStorage& kept() {
    static KeptStorage k;
    return k;
}

} // namespace

TServerCoordsMessage::TServerCoordsMessage(uint16_t objectId) : TSendMessage(objectId, Code, 0)
{
    KeptStorage& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.count > 0) records = std::move(k.storages[--k.count]);
}

void TServerCoordsMessage::releaseRecords()
{
    std::vector<Record> storage = std::move(records);
    records.clear();
    if (storage.capacity() == 0 || storage.capacity() > kKeptRecords) return;
    storage.clear();
    KeptStorage& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.count < kKeptStorages) k.storages[k.count++] = std::move(storage);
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
