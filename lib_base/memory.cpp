#include "lib_base/memory.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <malloc.h>
#include <sys/mman.h>

namespace {

[[noreturn]] void allocationFailure(size_t size) {
    char text[80];
    std::snprintf(text, sizeof text, "Memory Allocation Failure ( %u bytes )", static_cast<unsigned>(size));
    ThrowAssert("memory", __LINE__, text, 0);
}

std::atomic<long> g_countedBytes{0};

void countBytes(long delta) {
    long seen = g_countedBytes.load(std::memory_order_relaxed);
    while (!g_countedBytes.compare_exchange_weak(seen, seen + delta, std::memory_order_relaxed)) {
    }
}

size_t elementBytes(size_t n) {
    if (n > SIZE_MAX / 8) allocationFailure(SIZE_MAX);
    return n * 8;
}

constexpr uint32_t Guard = 0xFDFD;

} // namespace

void* allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) allocationFailure(size);
    return p;
}

void* allocPlain(size_t size) { return std::malloc(size); }
void* allocZero(size_t count, size_t size) { return std::calloc(count, size); }
void release(void* block) { std::free(block); }

void* allocZeroed(size_t size) {
    void* p = std::calloc(size ? size : 1, 1);
    if (!p) allocationFailure(size);
    return p;
}

void adviseLargeBlock(void* block, size_t size) {
    // Below this a huge page would hold much besides the block; only fresh memory pays the faults.
    constexpr size_t LargeBlock = size_t(4) << 20;
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    if (!block || size < LargeBlock) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(HugePage - 1);
    // Advice only: where huge pages are off the block is filled page by page as before.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* countedAllocate(size_t n) {
    size_t bytes = elementBytes(n);
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) allocationFailure(bytes);
    countBytes(static_cast<long>(malloc_usable_size(p)));
    return p;
}

void* countedReallocate(void* block, size_t n) {
    size_t bytes = elementBytes(n);
    long before = block ? static_cast<long>(malloc_usable_size(block)) : 0;
    void* p = std::realloc(block, bytes ? bytes : 1);
    if (!p) allocationFailure(bytes); // the old block is still valid and still counted
    countBytes(static_cast<long>(malloc_usable_size(p)) - before);
    return p;
}

void countedDeallocate(void* block) {
    if (!block) return;
    countBytes(-static_cast<long>(malloc_usable_size(block)));
    std::free(block);
}

long countedBytes() { return g_countedBytes.load(std::memory_order_relaxed); }

// --- AutoChar ---------------------------------------------------------------------------------

AutoChar::AutoChar(int size, const char* file, int line)
    : m_file(file), m_line(line), m_uncaught(std::uncaught_exceptions()) {
    Resize(size);
}

AutoChar::~AutoChar() noexcept(false) {
    if (!m_block) return;
    bool intact = guardsIntact();
    std::free(m_block);
    m_block = nullptr;
    if (intact) return;
    if (std::uncaught_exceptions() > m_uncaught) {
        logPrintf("logmsg", 16, 0, -1, nullptr, nullptr, "[FATAL][SERVER] AutoChar overrun at file %s line %i\n",
                  m_file ? m_file : "NULL", m_line);
        return;
    }
    fail("AutoChar overrun");
}

void AutoChar::fail(const char* text) const { throw tAssertException(m_file, m_line, text, 0); }

bool AutoChar::guardsIntact() const {
    uint32_t head, tail;
    std::memcpy(&head, m_block, GuardSize);
    std::memcpy(&tail, m_block + GuardSize + m_size, GuardSize);
    return head == Guard && tail == Guard;
}

void AutoChar::Resize(int n) {
    if (n <= 0) fail("invalid AutoChar size");
    if (m_block && !guardsIntact()) {
        std::free(m_block);
        m_block = nullptr;
        m_size = 0;
        fail("AutoChar overrun");
    }
    size_t total = static_cast<size_t>(n) + 2 * GuardSize;
    char* block = static_cast<char*>(std::malloc(total));
    if (!block) allocationFailure(total);
    std::memcpy(block, &Guard, GuardSize);
    std::memcpy(block + GuardSize + n, &Guard, GuardSize);
    if (m_block) {
        std::memcpy(block + GuardSize, m_block + GuardSize, static_cast<size_t>(n < m_size ? n : m_size));
        std::free(m_block);
    } else {
        block[GuardSize] = 0;
    }
    m_block = block;
    m_size = n;
}

void AutoChar::memset(int byte, int n) {
    if (n <= 0 || n > m_size) fail("AutoChar memset");
    std::memset(data(), byte, static_cast<size_t>(n));
}

void AutoChar::memcpy(const void* source, int n) {
    if (n <= 0 || n > m_size) fail("AutoChar memcpy");
    std::memmove(data(), source, static_cast<size_t>(n));
}

void AutoChar::memcpy(int offset, const void* source, int n) {
    if (offset < 0 || n <= 0 || n > m_size - offset) fail("AutoChar memcpy2");
    std::memmove(data() + offset, source, static_cast<size_t>(n));
}

char& AutoChar::operator[](int i) {
    if (i < 0 || i >= m_size) fail("AutoChar operator[]");
    return data()[i];
}

void AutoChar::Free() {
    if (!m_block) return;
    bool intact = guardsIntact();
    std::free(m_block);
    m_block = nullptr;
    m_size = 0;
    if (!intact) fail("AutoChar overrun");
}
