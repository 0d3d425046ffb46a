#pragma once
// TValue: the typed value of an edit field, one of the xBase types 'C' character, 'D' date (a date
// serial), 'L' logical, 'N' numeric or 'U' undefined, with a maximum text length. Reading the wrong
// type throws TRemoteException "ERR0021" to "ERR0024".
#include "lib_base/stringz.h"

class QString;

class TValue {
public:
    TValue();
    // Copies the maximum length, then the value as operator= does.
    TValue(const TValue& other);
    // Copies the other's value by its type ('D': a date of 0 becomes -1 when the program-language
    // value is 2; 'U' leaves this value unchanged). The maximum length stays this value's own.
    TValue& operator=(const TValue& other);
    ~TValue();

    // Texts are cut to the maximum length when it is positive; -1 (the default) means unlimited.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int n) { maxLength_ = n; }
    char type() const { return type_; }

    void setNumeric(double value);
    void setDate(double serial);
    void setBoolean(unsigned char value);
    // An empty (or null) text gives type 'C' with a null text.
    void setString(const char* text);
    // The string in the thread's code page.
    void setString(const QString& text);
    // The first n bytes of text (up to a NUL) after the text this value holds (a value of another
    // type becomes a text of them alone), cut to the maximum length and to what a string holds. The
    // held string grows by doubling, so that a run of appends costs what they add, not the whole
    // text at each.
    void appendString(const char* text, int n);

    double asNumeric() const;      // ERR0021
    double asDate() const;         // ERR0022
    unsigned char asBoolean() const; // ERR0023
    const char* asString() const;  // ERR0024; null for an empty text

    // The storage a writer fills: the text for 'C', the value for 'D', 'L' and 'N'; null for 'U'. A
    // text is changed through setString and appendString, which keep its length (size() reads it).
    void* data();
    // strlen of the text for 'C' (kept with the text, not counted again), 8 for 'D' and 'N', 1 for
    // 'L', 0 otherwise.
    int size() const;
    // False only for a date holding a negative number.
    bool isValid() const;

private:
    void reset();
    // The length of the text for 'C' (0 for an empty text).
    int textLength() const;

    int maxLength_ = -1;
    union {
        double number;
        unsigned char logical;
        const char* text;
    } value_{};
    char type_ = 'U';
    tString held_;
};
