#pragma once
// A list of C texts, as message fields carry them (a 32-bit count, then the texts). The texts are
// copied one behind the other, each with its NUL, into blocks that grow geometrically and never move:
// an entry costs its text and its NUL (a list of twenty million empty texts read from a message takes
// twenty megabytes, not a node and an allocation each), and a text handed out stays where it is until
// the list is cleared. Appending and counting are constant time; reading in order with Get(0),
// Get(1), ... or with begin()/end() is linear in the bytes of the list. Get remembers the last
// position it read, so even reading a const list is for one thread at a time.
#include <cstddef>

class tString;

class tStringList {
    struct Block;

public:
    tStringList() = default;
    tStringList(const tStringList& other);
    // Copies the other list's texts; the other list keeps its own.
    tStringList& operator=(const tStringList& other);
    tStringList(tStringList&& other) noexcept;
    tStringList& operator=(tStringList&& other) noexcept;
    virtual ~tStringList();

    // Appends a copy of the text (null is stored as the empty text).
    void Add(const char* text);
    void Add(const tString& text);
    int Count() const { return count_; }
    // Text at 0-based position i; null when i is outside the list.
    const char* Get(int i) const;
    void Clear();
    // Room for `bytes` more bytes of texts (each text's NUL included) in one block, so that a list
    // whose size is known beforehand (read from a message) is one allocation of its size.
    void Reserve(size_t bytes);
    // The bytes the list holds (its blocks, headers included).
    size_t HeldBytes() const { return held_; }

    class const_iterator {
    public:
        const_iterator(const Block* b, const char* text) : b_(b), text_(text) {}
        const char* operator*() const { return text_; }
        const_iterator& operator++();
        bool operator==(const const_iterator& o) const { return text_ == o.text_; }
        bool operator!=(const const_iterator& o) const { return text_ != o.text_; }

    private:
        const Block* b_;
        const char* text_;
    };
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(nullptr, nullptr); }

private:
    void swap(tStringList& other) noexcept;
    void append(const char* text, size_t length);
    Block* newBlock(size_t capacity);

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    int count_ = 0;
    size_t held_ = 0;
    // The last text appended (its block and offset), for reading from the back.
    const Block* lastTextBlock_ = nullptr;
    size_t lastTextAt_ = 0;
    // The text of the last Get, so that reading in order does not walk from the front every time.
    mutable const Block* cursorBlock_ = nullptr;
    mutable size_t cursorAt_ = 0;
    mutable int cursorIndex_ = -1;
};
