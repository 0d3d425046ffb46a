#pragma once
// A hash map from C-string keys to V over sparsehash's dense_hash_map, its bucket storage taken from
// the counted allocator (memory.h). The map does not copy its keys: the caller keeps them alive
// (the SSL connection list keeps heap copies and frees them itself).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sparsehash/dense_hash_map>
#include <utility>

#include "lib_base/memory.h"

// The ELF hash, bytes taken as signed values (bytes >= 0x80 enter as negative numbers).
struct PartowHash {
    size_t operator()(const char* key) const {
        uint32_t h = 0;
        if (!key) return 0;
        for (const char* p = key; *p; ++p) {
            h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            const uint32_t g = h & 0xF0000000u;
            if (g != 0) h ^= g >> 24;
            h &= ~g;
        }
        return h;
    }
};

namespace hashmapdetail {

// Marker keys: never the address of a text.
inline const char* emptyKey() {
    return reinterpret_cast<const char*>(static_cast<intptr_t>(-1));
}
inline const char* deletedKey() {
    return reinterpret_cast<const char*>(static_cast<intptr_t>(-2));
}
inline bool isMarker(const char* k) {
    return k == nullptr || k == emptyKey() || k == deletedKey();
}

// The counted allocator in the shape sparsehash expects (counts blocks of 8-byte elements).
template <class T>
struct tSparseCountedAllocator {
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    template <class U>
    struct rebind {
        using other = tSparseCountedAllocator<U>;
    };

    tSparseCountedAllocator() = default;
    template <class U>
    tSparseCountedAllocator(const tSparseCountedAllocator<U>&) {}

    static size_t elements(size_type n) { return (n * sizeof(T) + 7) / 8; }
    pointer allocate(size_type n, const void* = nullptr) { return static_cast<pointer>(countedAllocate(elements(n))); }
    void deallocate(pointer p, size_type) { countedDeallocate(p); }
    size_type max_size() const { return static_cast<size_type>(0x7FFFFFFF) / sizeof(T); }
    void construct(pointer p, const T& v) { new (p) T(v); }
    void destroy(pointer p) { p->~T(); }
    pointer address(reference r) const { return &r; }
    const_pointer address(const_reference r) const { return &r; }
    friend bool operator==(const tSparseCountedAllocator&, const tSparseCountedAllocator&) { return true; }
    friend bool operator!=(const tSparseCountedAllocator&, const tSparseCountedAllocator&) { return false; }
};

} // namespace hashmapdetail

template <class V, class H = PartowHash>
class tCStringHashMap {
    // The bucket index is the hash shifted right by two, masked by the bucket count.
    struct Hasher {
        size_t operator()(const char* key) const { return hashmapdetail::isMarker(key) ? 0 : H()(key) >> 2; }
    };
    // Texts compare byte by byte; a null key or a marker only equals itself.
    struct Equal {
        bool operator()(const char* a, const char* b) const {
            if (a == b) return true;
            if (hashmapdetail::isMarker(a) || hashmapdetail::isMarker(b)) return false;
            return std::strcmp(a, b) == 0;
        }
    };
    using Map = google::dense_hash_map<const char*, V, Hasher, Equal,
                                       hashmapdetail::tSparseCountedAllocator<std::pair<const char* const, V>>>;

public:
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    // An empty table of 32 buckets, grown above a load of 0.5 and shrunk below 0.2.
    tCStringHashMap() : map_(0) {
        map_.set_resizing_parameters(0.2f, 0.5f);
        map_.set_empty_key(hashmapdetail::emptyKey());
        map_.set_deleted_key(hashmapdetail::deletedKey());
    }
    tCStringHashMap(const tCStringHashMap&) = delete;
    tCStringHashMap& operator=(const tCStringHashMap&) = delete;
    virtual ~tCStringHashMap() = default;

    // Inserts the key with the value; false (nothing changed) when an equal key is already there or
    // the key is null. Change the value of a present key through Find.
    bool Insert(const char* key, const V& value) {
        if (hashmapdetail::isMarker(key)) return false;
        return map_.insert(std::make_pair(key, value)).second;
    }
    // The value of the key, or null.
    V* Find(const char* key) {
        if (hashmapdetail::isMarker(key)) return nullptr;
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    const V* Find(const char* key) const { return const_cast<tCStringHashMap*>(this)->Find(key); }
    // The stored key pointer equal to the text (to free a heap copy), or null.
    const char* FindKey(const char* key) const {
        if (hashmapdetail::isMarker(key)) return nullptr;
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->first;
    }
    // Removes the key; true when it was there.
    bool Erase(const char* key) {
        if (hashmapdetail::isMarker(key)) return false;
        return map_.erase(key) > 0;
    }
    void Clear() { map_.clear(); }
    int Size() const { return static_cast<int>(map_.size()); }
    size_t BucketCount() const { return map_.bucket_count(); }

    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }

private:
    Map map_;
};
