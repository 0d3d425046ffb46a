#pragma once
// The earlier build's symbol table: texts become stable shared pointers ("symbols"), equal texts
// the same pointer, so that they compare by address. Texts live in 512 KB blocks that are never
// moved or freed while the table exists; the sorted array of symbols finds them again.
//
// Every lookup takes the table's lock, so several threads may share a table. A lookup started
// again while one runs on the same thread (from a case-folding override) is a collision: it logs
// a FATAL line and raises. All failures are fatal errors of the base library (tAssertException).
#include "lib_base/critsec.h"
#include "lib_base/list.h"
#include "lib_base/stringz.h"

#include <cstdint>

class TMemoryStream;

class tSymbolTable {
public:
    static constexpr uint32_t BlockSize = 0x80000;
    // The first bytes of every block stay unused.
    static constexpr uint32_t BlockReserve = 10;

    tSymbolTable();
    virtual ~tSymbolTable();
    tSymbolTable(const tSymbolTable&) = delete;
    tSymbolTable& operator=(const tSymbolTable&) = delete;

    // The symbol of the first `length` bytes of text, folded to upper case on request; null for a
    // null text, the empty text's pointer for length 0.
    const char* getSymTabRef(const char* text, int length, bool upper);
    // The same for a terminated text.
    const char* lookup(const char* text, bool upper);

    uint32_t characters() const { return m_characters; }
    uint32_t symbols() const { return m_symbols; }
    uint32_t lookups() const { return m_lookups; }
    int blocks() const { return m_blocks.Count(); }
    // Room of the symbol array (it grows like the base library's lists of one-byte items).
    int arrayCapacity() const { return m_array.Capacity(); }

protected:
    // Folds the work text to upper case (ASCII letters).
    virtual void foldCase(tString& work);

private:
    // The sorted symbols, with insertion at a position.
    class SymbolArray : public tArray<char> {
    public:
        char* at(int i) const { return items_[i]; }
        void insert(int pos, char* item);
    };
    struct Block {
        ~Block();
        char* base = nullptr;
        uint32_t size = 0;
        uint32_t used = 0;
    };
    const char* find();
    char* store(const char* text, uint32_t n);
    Block* newBlock();

    tCriticalSection m_lock;
    SymbolArray m_array;
    tAutoArray<Block> m_blocks;
    tString m_work;
    tString m_empty;
    uint32_t m_characters = 0;
    uint32_t m_symbols = 0;
    uint32_t m_lookups = 0;
    uint32_t m_nesting = 0;
    uint32_t m_owner = 0;
};

// Reads the terminated string at the stream's position and answers its symbol in `table` (folded
// on request), moving past the terminator. Without a terminator before the end of the data:
// null, and the position stays. A position at the end raises "Invalid TMemoryStream::ReadMSString".
const char* readSymbol(TMemoryStream& stream, tSymbolTable& table, bool upper);
