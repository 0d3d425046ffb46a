#pragma once
// A list of heap-copied C texts, as message fields carry them (a 32-bit count, then the texts).
// Appending and counting are constant time; reading in order with Get(0), Get(1), ... or with
// begin()/end() is linear in the list's length. Get remembers the last position it read, so even
// reading a const list is for one thread at a time.

class tString;

class tStringList {
    struct Node {
        char* text;
        Node* next;
        Node* prev;
    };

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

    class const_iterator {
    public:
        explicit const_iterator(const Node* n) : n_(n) {}
        const char* operator*() const { return n_->text; }
        const_iterator& operator++() {
            n_ = n_->next;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return n_ == o.n_; }
        bool operator!=(const const_iterator& o) const { return n_ != o.n_; }

    private:
        const Node* n_;
    };
    const_iterator begin() const { return const_iterator(first_); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    void swap(tStringList& other) noexcept;
    void append(const char* text, int length);

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    int count_ = 0;
    // The node of the last Get, so that reading in order does not walk from the front every time.
    mutable const Node* cursor_ = nullptr;
    mutable int cursorIndex_ = -1;
};
