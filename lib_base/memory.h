#pragma once
// Checked allocation over the C heap, the counted allocator of the C-string hash map and the
// guarded character buffer AutoChar. Every allocation failure raises
// "Memory Allocation Failure ( %u bytes )" through ThrowAssert (logged).
#include <cstddef>
#include <new>

// The program-wide object allocation (checked malloc).
void* allocate(size_t size);
// Thin wrappers of malloc and calloc (unchecked: may return null) and free (null is ignored).
void* allocPlain(size_t size);
void* allocZero(size_t count, size_t size);
void release(void* block);
// A zero-filled block (checked calloc).
void* allocZeroed(size_t size);
// A large block about to be filled (a long message, a network frame): its memory is asked for in
// huge pages where the system offers them (the whole aligned huge pages inside the block), so that
// filling it costs a few page faults instead of one per 4 KiB page. Nothing for smaller blocks.
void adviseLargeBlock(void* block, size_t size);

// Counted allocator: blocks of n 8-byte elements whose usable sizes are added to one process-wide
// byte counter (an instrument of heap use).
void* countedAllocate(size_t n);
void* countedReallocate(void* block, size_t n);
void countedDeallocate(void* block);
long countedBytes();

// The counted allocator as a standard allocator, for containers of 8-byte elements.
template <class T>
struct tCountedAllocator {
    static_assert(sizeof(T) == 8, "the counted allocator serves 8-byte elements");
    using value_type = T;
    tCountedAllocator() = default;
    template <class U>
    tCountedAllocator(const tCountedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(countedAllocate(n)); }
    void deallocate(T* p, size_t) { countedDeallocate(p); }
    friend bool operator==(const tCountedAllocator&, const tCountedAllocator&) { return true; }
};

// A heap buffer of `size` bytes between two guard words. Misuse throws tAssertException carrying the
// AutoChar's own file and line (no log line): "invalid AutoChar size", "AutoChar memset",
// "AutoChar memcpy", "AutoChar memcpy2", "AutoChar operator[]", and "AutoChar overrun" when a guard
// was overwritten (found at the next Resize, Free or destruction).
class AutoChar {
public:
    AutoChar(int size, const char* file, int line);
    // Throws "AutoChar overrun" on a damaged guard, except while another exception unwinds the
    // stack: then the fault is logged instead, since a second exception would end the program.
    ~AutoChar() noexcept(false);
    AutoChar(const AutoChar&) = delete;
    AutoChar& operator=(const AutoChar&) = delete;

    void Resize(int n);
    void memset(int byte, int n);
    void memcpy(const void* source, int n);
    void memcpy(int offset, const void* source, int n);
    char& operator[](int i);
    char* data() { return m_block ? m_block + GuardSize : nullptr; }
    operator char*() { return data(); }
    int size() const { return m_size; }
    void Free();

private:
    static constexpr int GuardSize = 4;
    [[noreturn]] void fail(const char* text) const;
    bool guardsIntact() const;

    char* m_block = nullptr;
    const char* m_file;
    int m_line;
    int m_size = 0;
    int m_uncaught;
};
