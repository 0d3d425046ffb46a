#pragma once
// The base library's containers: tArray (a growable array of pointers), tAutoArray (the same,
// owning its items), the doubly linked tBaseList / tList with tNode and tIterator, and tTokList
// (tokens of a text). Broken preconditions are assertions of source "list".
#include <cstdlib>
#include <cstring>

class tString;

namespace listdetail {
[[noreturn]] void fail(int line);                      // assertion without text
[[noreturn]] void allocationFailure(unsigned long bytes); // "Memory Allocation Failure ( %u bytes )"
void logDoubleDelete();                                   // the WARN line of a second tAutoArray delete
} // namespace listdetail

// A growable array of pointers to T; it never owns its items.
template <class T>
class tArray {
public:
    tArray() = default;
    tArray(const tArray&) = delete;
    tArray& operator=(const tArray&) = delete;
    virtual ~tArray() { tArray::Clear(); }

    // Count 0 and the buffer freed; the items are not deleted.
    virtual void Clear() {
        std::free(items_);
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    T* operator[](int i) const {
        if (!items_ || i < 0 || i >= count_) listdetail::fail(__LINE__);
        return items_[i];
    }

    // Appends the pointer, growing first when full; returns its position.
    int Add(T* item) {
        if (count_ == capacity_) Grow();
        items_[count_] = item;
        return count_++;
    }

    // Capacity c grows to c + 2 up to 8, c + 16 up to 64, then by a quarter, however large: each
    // growth copies every pointer, so only a growth in proportion to the array keeps an add at a
    // constant cost (a step of 1 % made a list of twenty million entries take twenty seconds).
    void Grow() {
        const long long c = capacity_;
        long long next;
        if (c <= 8) next = c + 2;
        else if (c <= 64) next = c + 16;
        else next = c + c / 4;
        if (next > 0x7FFFFFFF) next = 0x7FFFFFFF;
        if (next <= c) listdetail::allocationFailure(static_cast<unsigned long>(sizeof(T*) * (c + 1)));
        SetCapacity(static_cast<int>(next));
    }

    // n below the count is an assertion; 0 frees the buffer; otherwise a zero-filled buffer of n
    // pointers receives the existing ones.
    void SetCapacity(int n) {
        if (n < count_) listdetail::fail(__LINE__);
        if (n == capacity_) return;
        if (n == 0) {
            std::free(items_);
            items_ = nullptr;
            capacity_ = 0;
            return;
        }
        T** buffer = static_cast<T**>(std::calloc(static_cast<size_t>(n), sizeof(T*)));
        if (!buffer) listdetail::allocationFailure(static_cast<unsigned long>(sizeof(T*) * static_cast<size_t>(n)));
        if (items_ && count_ > 0) std::memcpy(buffer, items_, sizeof(T*) * static_cast<size_t>(count_));
        std::free(items_);
        items_ = buffer;
        capacity_ = n;
    }

    // Position of the first pointer equal to item, from the front or from the back; -1 when absent.
    int IndexOf(const T* item, bool fromBack = false) const {
        if (fromBack) {
            for (int i = count_ - 1; i >= 0; --i)
                if (items_[i] == item) return i;
        } else {
            for (int i = 0; i < count_; ++i)
                if (items_[i] == item) return i;
        }
        return -1;
    }

    // Takes the pointer out (the item is not deleted); returns its position or -1.
    int Remove(const T* item, bool fromBack = false) {
        const int i = IndexOf(item, fromBack);
        if (i < 0) return -1;
        std::memmove(items_ + i, items_ + i + 1, sizeof(T*) * static_cast<size_t>(count_ - i - 1));
        --count_;
        items_[count_] = nullptr;
        return i;
    }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }

    T* const* begin() const { return items_; }
    T* const* end() const { return items_ + count_; }

protected:
    T** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    int cursor_ = -1;
    unsigned char flags_ = 0;
};

// A tArray that owns its items: Clear and the destructor delete them. A second destruction (a member
// destroyed explicitly and again by its owner) deletes nothing and only logs a WARN line.
template <class T>
class tAutoArray : public tArray<T> {
public:
    tAutoArray() = default;
    ~tAutoArray() override {
        if (deleted_) {
            listdetail::logDoubleDelete();
            return;
        }
        deleted_ = 1;
        tAutoArray::Clear();
    }

    void Clear() override {
        while (this->count_ > 0) {
            T* item = this->items_[--this->count_];
            this->items_[this->count_] = nullptr;
            delete item;
        }
        tArray<T>::Clear();
    }

private:
    // volatile: the mark must survive the end of the first destruction.
    volatile unsigned char deleted_ = 0;
};

// A node of tBaseList: the item, its neighbours and whether the node owns (deletes) the item.
template <class T>
struct tNode {
    T* item = nullptr;
    tNode* next = nullptr;
    tNode* prev = nullptr;
    bool owns = false;

    tNode(T* i, bool own) : item(i), owns(own) {}
    tNode(const tNode&) = delete;
    tNode& operator=(const tNode&) = delete;
    ~tNode() {
        if (owns) delete item;
    }
};

// Doubly linked list of nodes. Append and count are constant time.
template <class T>
class tBaseList {
public:
    tBaseList() = default;
    tBaseList(const tBaseList&) = delete;
    tBaseList& operator=(const tBaseList&) = delete;
    virtual ~tBaseList() { tBaseList::Clear(); }

    // Unlinks and deletes every node from the front (an owning node deletes its item).
    virtual void Clear() {
        while (first_) {
            tNode<T>* n = first_;
            first_ = n->next;
            delete n;
        }
        last_ = nullptr;
        count_ = 0;
    }

    // Appends a node for the item; with `owns` the list deletes the item with the node.
    tNode<T>* Add(T* item, bool owns = true) {
        auto* n = new tNode<T>(item, owns);
        n->prev = last_;
        if (last_) last_->next = n;
        else first_ = n;
        last_ = n;
        ++count_;
        return n;
    }

    // Unlinks and deletes the node (the list must hold it).
    void Remove(tNode<T>* n) {
        if (!n) listdetail::fail(__LINE__);
        if (n->prev) n->prev->next = n->next;
        else first_ = n->next;
        if (n->next) n->next->prev = n->prev;
        else last_ = n->prev;
        --count_;
        delete n;
    }

    int Count() const { return count_; }
    tNode<T>* First() const { return first_; }
    tNode<T>* Last() const { return last_; }

    // Item at 0-based position i, null past the end.
    T* Get(int i) const {
        if (i < 0) return nullptr;
        tNode<T>* n = first_;
        while (n && i-- > 0) n = n->next;
        return n ? n->item : nullptr;
    }

protected:
    tNode<T>* first_ = nullptr;
    tNode<T>* last_ = nullptr;
    int count_ = 0;
};

template <class T>
class tList : public tBaseList<T> {};

// Walks a list from its first node: for (tIterator<X> it(list); it.Valid(); it.Next()) it.Get()...
template <class T>
class tIterator {
public:
    explicit tIterator(const tBaseList<T>* list) : list_(list) {
        if (!list_) listdetail::fail(__LINE__);
        node_ = list_->First();
    }
    explicit tIterator(const tBaseList<T>& list) : tIterator(&list) {}

    bool Valid() const { return node_ != nullptr; }
    T* Get() const { return node_ ? node_->item : nullptr; }
    void Next() {
        if (node_) node_ = node_->next;
    }
    void Prev() {
        if (node_) node_ = node_->prev;
    }
    void Reset() { node_ = list_->First(); }

private:
    const tBaseList<T>* list_;
    tNode<T>* node_ = nullptr;
};

// The tokens of a text cut at runs of the delimiter characters (no empty tokens), each an owned
// tString.
class tTokList : public tList<tString> {
public:
    tTokList(const char* text, const char* delimiters);
    ~tTokList() override;

private:
    char* context_ = nullptr;
};
