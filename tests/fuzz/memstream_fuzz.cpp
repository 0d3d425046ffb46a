// Random bytes as a received message: every typed read of the memory streams, chosen by the bytes
// themselves, sequential and positioned. A read either succeeds or raises its assertion; it never
// touches memory outside the stream, never moves the position on failure, and what it reads
// writes back to the same bytes.
#include "lib_base/assertion.h"
#include "lib_base/binarybuffer.h"
#include "lib_base/fileinfo.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A variant read from the wire, written again and read back, writes the same bytes twice.
void roundTrip(const tVariant& v) {
    TMemoryStream a, b;
    a.WriteZRVariant(v);
    a.Seek(0);
    tVariant again;
    a.ReadZRVariant(again);
    check(a.Remaining() == 0);
    b.WriteZRVariant(again);
    check(a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

void step(TMemoryStream& s, uint8_t op, int index) {
    uint8_t buf[300];
    switch (op % 41) {
    case 0: s.ReadZRHandleC(index); break;
    case 1: s.ReadZRHandleF(index); break;
    case 2: s.ReadZRHandleT(index); break;
    case 3: s.ReadZRHandleW(index); break;
    case 4: s.ReadZRMsg(index); break;
    case 5: s.ReadZRInt(index); break;
    case 6: s.ReadZRInt64(index); break;
    case 7: s.ReadZRUint(index); break;
    case 8: s.ReadZRUint64(index); break;
    case 9: s.ReadZRUint16(index); break;
    case 10: s.ReadZRint16(index); break;
    case 11: s.ReadZRColor(index); break;
    case 12: s.ReadZRChar(index); break;
    case 13: s.ReadZRBoolean(index); break;
    case 14: s.ReadZRDatetime(index); break;
    case 15: s.ReadZRDouble(index); break;
    case 16: s.ReadZRDbgact(index); break;
    case 17: s.ReadZRDbgenv(index); break;
    case 18: s.ReadZRCoords(index); break;
    case 19: s.ReadZRByte(index); break;
    case 20: s.ReadZRkeyCode(index); break;
    case 21: s.ReadZrWord(index); break;
    case 22: s.ReadZrFileTime(index); break;
    case 23: s.ReadZRString(index); break;
    case 24: s.ReadZRPString(index); break;
    case 25: s.ReadZRBinLen(index); break;
    case 26: s.ReadZRBinData(buf, sizeof buf, index); break;
    case 27: s.ReadZRShortBinData(buf, s.ReadZRShortBinLen(index), index < 0 ? -1 : index + 1); break;
    case 28: {
        tBinaryBuffer b;
        s.ReadBinaryBuffer(b, index);
        check(b.Length() >= 1 && b.Data()[b.Length() - 1] == 0);
        break;
    }
    case 29: {
        tStringList l;
        s.ReadStringList(l, index);
        break;
    }
    case 30:
    case 31: {
        tVariant v;
        s.ReadZRVariant(v, index);
        roundTrip(v);
        break;
    }
    case 32: {
        tVariantList l;
        s.ReadZRVariantList(l);
        break;
    }
    case 33: {
        tFileList l;
        s.ReadFileList(l);
        break;
    }
    case 34: {
        TMsgPack m;
        s.ReadStream(&m);
        check(m.Size() >= m.HeaderSize());
        m.ObjectId();
        m.MsgCode();
        break;
    }
    case 35: s.ReadStream(nullptr); break;
    case 36: s.Read(buf, sizeof buf, index); break;
    case 37: s.FindByte(op, index); break;
    case 38: s.Seek(static_cast<uint32_t>(index < 0 ? 0 : index)); break;
    case 39: {
        TValue v;
        s.ReadZRValue(v, index);
        break;
    }
    default: s.SetSwapBytes(!s.SwapBytes()); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the header size; the rest is the stream, which also holds the program:
    // each step reads an operation byte and, for every fourth, a 16-bit index (else sequential).
    TMemoryStream s(data[0] % 8);
    s.Write(data + 1, static_cast<int>(size - 1));
    s.Seek(0);
    for (int steps = 0; steps < 512 && s.Remaining() > 0; ++steps) {
        const uint8_t op = s.ReadZRByte();
        int index = -1;
        if (op % 4 == 3 && s.Remaining() >= 2) index = s.ReadZRUint16() % 2048;
        const uint32_t before = s.Tell();
        try {
            step(s, op / 4, index);
        } catch (const tAssertException&) {
            check(s.Tell() == before);
        }
        check(s.Tell() <= s.Size() - s.HeaderSize() || s.Size() < s.HeaderSize());
    }
    return 0;
}
