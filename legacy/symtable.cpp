#include "legacy/symtable.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/memstream.h"
#include "platform/thread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const Src = "symtab";

// Keeps the nesting counter above 0 for the life of one lookup, whichever way it ends.
class Nesting {
public:
    explicit Nesting(uint32_t& counter) : m_counter(counter) { ++m_counter; }
    ~Nesting() { --m_counter; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    uint32_t& m_counter;
};

} // namespace

tSymbolTable::Block::~Block() { std::free(base); }

void tSymbolTable::SymbolArray::insert(int pos, char* item) {
    if (pos >= count_) {
        Add(item);
        return;
    }
    if (count_ == capacity_) Grow();
    std::memmove(items_ + pos + 1, items_ + pos, sizeof(char*) * static_cast<size_t>(count_ - pos));
    items_[pos] = item;
    ++count_;
}

tSymbolTable::tSymbolTable() : m_owner(platform::currentThreadId()) {}

tSymbolTable::~tSymbolTable() = default;

void tSymbolTable::foldCase(tString& work) { work.Upper(); }

const char* tSymbolTable::lookup(const char* text, bool upper) {
    if (!text) return nullptr;
    return getSymTabRef(text, static_cast<int>(std::strlen(text)), upper);
}

const char* tSymbolTable::getSymTabRef(const char* text, int length, bool upper) {
    // Always under the lock: two threads at once wait for each other instead of colliding. The lock
    // is recursive, so a lookup started again on the same thread still meets the collision check.
    tWaiting locked(&m_lock);
    ++m_lookups;
    if (m_nesting != 0) {
        logPrintf("logmsg", 16, 0, -1, nullptr, nullptr, "\n[FATAL][SERVER] getSymTabRef Collision at %u Owner %u\n",
                  platform::currentThreadId(), m_owner);
        ThrowAssert(Src, __LINE__, "*** GETSYMTABREF COLLISION ***", 0);
    }
    Nesting nesting(m_nesting);
    if (!text) return nullptr;
    if (length <= 0) return m_empty.c_str();
    m_work.SetLength(0);
    m_work.Append(text, length);
    if (upper) foldCase(m_work);
    return find();
}

const char* tSymbolTable::find() {
    const char* wanted = m_work.c_str();
    int low = 0;
    int high = m_array.Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const char* entry = m_array.at(middle);
        if (!entry) ThrowAssert(Src, __LINE__, "invalid symbol found", 0);
        const int order = std::strcmp(entry, wanted);  // unsigned bytes
        if (order == 0) return entry;
        if (order < 0) low = middle + 1;
        else high = middle - 1;
    }
    const uint32_t n = static_cast<uint32_t>(std::strlen(wanted));
    char* stored = store(wanted, n);
    if (!stored) ThrowAssert(Src, __LINE__, "Invalid symbol returned", 0);
    m_array.insert(low, stored);
    m_characters += n;
    ++m_symbols;
    return stored;
}

tSymbolTable::Block* tSymbolTable::newBlock() {
    char* base = static_cast<char*>(std::calloc(BlockSize, 1));
    if (!base) {
        char text[80];
        std::snprintf(text, sizeof text, "Memory Allocation Failure ( %u bytes )", BlockSize);
        ThrowAssert(Src, __LINE__, text, 0);
    }
    Block* block = new Block;
    block->base = base;
    block->size = BlockSize;
    block->used = BlockReserve;
    m_blocks.Add(block);
    return block;
}

char* tSymbolTable::store(const char* text, uint32_t n) {
    // A text that no empty block takes fails before any block is spent on it.
    if (n + 1 >= BlockSize - BlockReserve) ThrowAssert(Src, __LINE__, "invalid symbol", 0);
    Block* last = m_blocks.IsEmpty() ? nullptr : m_blocks[m_blocks.Count() - 1];
    if (!last || last->size - last->used < n + 1) last = newBlock();
    if (n + 1 >= last->size - last->used) last = newBlock();
    char* copy = last->base + last->used;
    std::memcpy(copy, text, n + 1);
    last->used += n + 1;
    return copy;
}

const char* readSymbol(TMemoryStream& stream, tSymbolTable& table, bool upper) {
    const uint32_t left = stream.Remaining();
    if (left == 0) ThrowAssert("memstream", __LINE__, "Invalid TMemoryStream::ReadMSString", 0);
    const uint8_t* start = stream.Data() + stream.HeaderSize() + stream.Tell();
    const void* nul = std::memchr(start, 0, left);
    if (!nul) return nullptr;
    const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start);
    if (length > left) ThrowAssert("memstream", __LINE__, "Invalid String Len TMemoryStream::ReadMSString", 0);
    const char* symbol = table.getSymTabRef(reinterpret_cast<const char*>(start), static_cast<int>(length), upper);
    const uint32_t past = length + 1 <= left ? length + 1 : left;
    stream.Seek(stream.Tell() + past);
    return symbol;
}
