#include "lib_base/stringlist.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib_base/list.h"
#include "lib_base/stringz.h"

tStringList::tStringList(const tStringList& other) {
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
    cursor_ = other.cursor_ = nullptr;
    cursorIndex_ = other.cursorIndex_ = -1;
}

void tStringList::append(const char* text, int length) {
    // The text lives in the node's own block, right behind it: one allocation an entry (a list of
    // a million short texts read from a message costs half the allocations and memory it would).
    const size_t bytes = sizeof(Node) + static_cast<size_t>(length) + 1;
    auto* node = static_cast<Node*>(std::malloc(bytes));
    if (!node) listdetail::allocationFailure(static_cast<unsigned long>(bytes));
    char* copy = reinterpret_cast<char*>(node + 1);
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    node->text = copy;
    node->next = nullptr;
    node->prev = last_;
    if (last_) last_->next = node;
    else first_ = node;
    last_ = node;
    ++count_;
}

void tStringList::Add(const char* text) {
    append(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
}

void tStringList::Add(const tString& text) {
    Add(text.c_str());
}

const char* tStringList::Get(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    // Start from whichever known node is nearest: the front, the back or the last one read.
    const Node* n = first_;
    int at = 0;
    if (count_ - 1 - i < i) {
        n = last_;
        at = count_ - 1;
    }
    if (cursor_ && std::abs(cursorIndex_ - i) < std::abs(at - i)) {
        n = cursor_;
        at = cursorIndex_;
    }
    while (at < i) {
        n = n->next;
        ++at;
    }
    while (at > i) {
        n = n->prev;
        --at;
    }
    cursor_ = n;
    cursorIndex_ = i;
    return n->text;
}

void tStringList::Clear() {
    Node* n = first_;
    while (n) {
        Node* next = n->next;
        std::free(n);
        n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
    cursor_ = nullptr;
    cursorIndex_ = -1;
}
