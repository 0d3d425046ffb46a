#include "lib_base/stringlist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "lib_base/list.h"
#include "lib_base/stringz.h"

// A block of texts, each followed by its NUL; `used` bytes hold whole texts.
struct tStringList::Block {
    Block* next;
    Block* prev;
    size_t used;
    size_t capacity;
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace {

// The first block of a list: room for a few short texts. Each later block is as large as all the
// blocks before it together (so the bytes never exceed twice the texts), up to kLargestStep; past
// that, blocks of kLargestStep (a text longer than that gets a block of its own size).
constexpr size_t kFirstBlock = 64;
constexpr size_t kLargestStep = 1u << 20;

}  // namespace

tStringList::tStringList(const tStringList& other) {
    size_t bytes = 0;
    for (const Block* b = other.first_; b; b = b->next) bytes += b->used;
    if (bytes > 0) Reserve(bytes);
    for (const char* text : other) Add(text);
}

tStringList& tStringList::operator=(const tStringList& other) {
    if (this != &other) {
        tStringList copy(other);
        swap(copy);
    }
    return *this;
}

tStringList::tStringList(tStringList&& other) noexcept {
    swap(other);
}

tStringList& tStringList::operator=(tStringList&& other) noexcept {
    if (this != &other) {
        Clear();
        swap(other);
    }
    return *this;
}

tStringList::~tStringList() {
    Clear();
}

void tStringList::swap(tStringList& other) noexcept {
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(count_, other.count_);
    std::swap(held_, other.held_);
    std::swap(lastTextBlock_, other.lastTextBlock_);
    std::swap(lastTextAt_, other.lastTextAt_);
    cursorBlock_ = other.cursorBlock_ = nullptr;
    cursorAt_ = other.cursorAt_ = 0;
    cursorIndex_ = other.cursorIndex_ = -1;
}

tStringList::Block* tStringList::newBlock(size_t capacity) {
    const size_t bytes = sizeof(Block) + capacity;
    auto* b = static_cast<Block*>(std::malloc(bytes));
    if (!b) listdetail::allocationFailure(static_cast<unsigned long>(bytes));
    b->next = nullptr;
    b->prev = last_;
    b->used = 0;
    b->capacity = capacity;
    if (last_) last_->next = b;
    else first_ = b;
    last_ = b;
    held_ += bytes;
    return b;
}

void tStringList::Reserve(size_t bytes) {
    if (last_ && last_->capacity - last_->used >= bytes) return;
    // An empty last block (reserved before and not used) is replaced rather than left behind.
    if (last_ && last_->used == 0) {
        Block* empty = last_;
        last_ = empty->prev;
        if (last_) last_->next = nullptr;
        else first_ = nullptr;
        held_ -= sizeof(Block) + empty->capacity;
        std::free(empty);
    }
    newBlock(bytes);
}

void tStringList::append(const char* text, size_t length) {
    const size_t need = length + 1;
    Block* b = last_;
    if (!b || b->capacity - b->used < need) {
        const size_t grown = held_ < kLargestStep ? (held_ < kFirstBlock ? kFirstBlock : held_) : kLargestStep;
        b = newBlock(need > grown ? need : grown);
    }
    char* at = b->data() + b->used;
    if (length > 0) std::memcpy(at, text, length);
    at[length] = 0;
    lastTextBlock_ = b;
    lastTextAt_ = b->used;
    b->used += need;
    ++count_;
}

void tStringList::Add(const char* text) {
    append(text ? text : "", text ? std::strlen(text) : 0);
}

void tStringList::Add(const tString& text) {
    Add(text.c_str());
}

tStringList::const_iterator tStringList::begin() const {
    // (Blocks hold whole texts; a block left empty by Reserve is skipped.)
    const Block* b = first_;
    while (b && b->used == 0) b = b->next;
    return const_iterator(b, b ? b->data() : nullptr);
}

tStringList::const_iterator& tStringList::const_iterator::operator++() {
    const char* next = text_ + std::strlen(text_) + 1;
    if (next == b_->data() + b_->used) {
        do b_ = b_->next;
        while (b_ && b_->used == 0);
        next = b_ ? b_->data() : nullptr;
    }
    text_ = next;
    return *this;
}

const char* tStringList::Get(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    // Start from whichever known text is nearest: the front, the back or the last one read.
    const Block* b = first_;
    size_t at = 0;
    int index = 0;
    while (b->used == 0) b = b->next;
    if (count_ - 1 - i < i) {
        b = lastTextBlock_;
        at = lastTextAt_;
        index = count_ - 1;
    }
    if (cursorBlock_) {
        const int64_t fromCursor = int64_t(cursorIndex_) - i, fromStart = int64_t(index) - i;
        if ((fromCursor < 0 ? -fromCursor : fromCursor) < (fromStart < 0 ? -fromStart : fromStart)) {
            b = cursorBlock_;
            at = cursorAt_;
            index = cursorIndex_;
        }
    }
    while (index < i) {
        at += std::strlen(b->data() + at) + 1;
        if (at == b->used) {
            do b = b->next;
            while (b->used == 0);
            at = 0;
        }
        ++index;
    }
    while (index > i) {
        if (at == 0) {
            do b = b->prev;
            while (b->used == 0);
            at = b->used;
        }
        // The text before ends with the NUL at at - 1; it begins after the NUL before that.
        size_t start = at - 1;
        while (start > 0 && b->data()[start - 1] != 0) --start;
        at = start;
        --index;
    }
    cursorBlock_ = b;
    cursorAt_ = at;
    cursorIndex_ = i;
    return b->data() + at;
}

void tStringList::Clear() {
    Block* b = first_;
    while (b) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
    held_ = 0;
    lastTextBlock_ = nullptr;
    lastTextAt_ = 0;
    cursorBlock_ = nullptr;
    cursorAt_ = 0;
    cursorIndex_ = -1;
}
