// The typed field encoding over 1 MB of typical message fields (ids, integers, coordinates, colours,
// flags, numbers and short texts), encoded into and decoded from a reused message pack. Beside it:
// protobuf serializing and parsing the same values (a message of the same records, filled once,
// parsed into a reused message and read back), and a plain memcpy of the codec's bytes as the floor.
#include "lib_base/memstream.h"
#include "fieldmix.pb.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t Target = 1 << 20;

// One record of fields as a window or edit-field message carries them.
void writeRecord(TMemoryStream& s, int i) {
    s.WriteZRHandleC(static_cast<uint16_t>(i));
    s.WriteZRInt(i);
    s.WriteZRCoords(10);
    s.WriteZRCoords(20);
    s.WriteZRCoords(300);
    s.WriteZRCoords(24);
    s.WriteZRColor(0x00FF8040);
    s.WriteZRBoolean(true);
    s.WriteZRDouble(1234.5);
    s.WriteZRCString("Cliente numero 0001");
}

uint64_t readRecord(TMemoryStream& s) {
    uint64_t sum = s.ReadZRHandleC();
    sum += static_cast<uint32_t>(s.ReadZRInt());
    sum += static_cast<uint16_t>(s.ReadZRCoords() + s.ReadZRCoords() + s.ReadZRCoords() + s.ReadZRCoords());
    sum += s.ReadZRColor();
    sum += s.ReadZRBoolean();
    sum += static_cast<uint64_t>(s.ReadZRDouble());
    sum += static_cast<uint64_t>(s.ReadZRString().Length());
    return sum;
}

// How many records make 1 MB.
int recordCount() {
    TMemoryStream s;
    writeRecord(s, 0);
    return static_cast<int>(Target / s.Size());
}

void filled(TMemoryStream& s, int records) {
    for (int i = 0; i < records; ++i) writeRecord(s, i);
}

void perByte(benchmark::State& state, uint32_t bytes) { state.SetBytesProcessed(state.iterations() * bytes); }

void MemStreamEncode(benchmark::State& state) {
    const int records = recordCount();
    TMsgPack pack;
    for (auto _ : state) {
        pack.Clear();
        filled(pack, records);
        benchmark::DoNotOptimize(pack.Data());
    }
    perByte(state, pack.Size() - pack.HeaderSize());
}

void MemStreamDecode(benchmark::State& state) {
    const int records = recordCount();
    TMsgPack pack;
    filled(pack, records);
    for (auto _ : state) {
        pack.Seek(0);
        uint64_t sum = 0;
        for (int i = 0; i < records; ++i) sum += readRecord(pack);
        benchmark::DoNotOptimize(sum);
    }
    perByte(state, pack.Size() - pack.HeaderSize());
}

void MemcpySameBytes(benchmark::State& state) {
    const int records = recordCount();
    TMsgPack pack;
    filled(pack, records);
    const uint32_t n = pack.Size() - pack.HeaderSize();
    std::vector<uint8_t> to(n);
    for (auto _ : state) {
        std::memcpy(to.data(), pack.Data() + pack.HeaderSize(), n);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    perByte(state, n);
}

// The same records as protobuf values.
lfbench::Records protobufRecords(int records) {
    lfbench::Records all;
    for (int i = 0; i < records; ++i) {
        lfbench::Record* r = all.add_records();
        r->set_handle(static_cast<uint16_t>(i));
        r->set_value(i);
        r->set_left(10);
        r->set_top(20);
        r->set_width(300);
        r->set_height(24);
        r->set_colour(0x00FF8040);
        r->set_flag(true);
        r->set_amount(1234.5);
        r->set_text("Cliente numero 0001");
    }
    return all;
}

void ProtobufEncode(benchmark::State& state) {
    const int records = recordCount();
    const lfbench::Records all = protobufRecords(records);
    std::string out;
    out.resize(all.ByteSizeLong());
    for (auto _ : state) {
        all.SerializeToArray(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    TMsgPack pack;
    filled(pack, records);
    // The codec's byte count, so that the rates compare the same values.
    perByte(state, pack.Size() - pack.HeaderSize());
    state.counters["protobuf_bytes"] = static_cast<double>(out.size());
}

void ProtobufDecode(benchmark::State& state) {
    const int records = recordCount();
    const std::string bytes = protobufRecords(records).SerializeAsString();
    lfbench::Records all;
    for (auto _ : state) {
        all.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
        uint64_t sum = 0;
        for (const lfbench::Record& r : all.records()) {
            sum += r.handle();
            sum += static_cast<uint32_t>(r.value());
            sum += static_cast<uint16_t>(r.left() + r.top() + r.width() + r.height());
            sum += r.colour();
            sum += r.flag();
            sum += static_cast<uint64_t>(r.amount());
            sum += r.text().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    TMsgPack pack;
    filled(pack, records);
    perByte(state, pack.Size() - pack.HeaderSize());
}

} // namespace

BENCHMARK(MemcpySameBytes);
BENCHMARK(MemStreamEncode);
BENCHMARK(ProtobufEncode);
BENCHMARK(MemStreamDecode);
BENCHMARK(ProtobufDecode);
