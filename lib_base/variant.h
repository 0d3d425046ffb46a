#pragma once
// tVariant: the variant of the message layer, a one-letter type and its value. Types: 'U'
// undefined, 'C' text (an owned tString, may hold NUL bytes), 'A' array (an owned tVariantList),
// 'D' date (a date serial, datefunc.h), 'N' number, 'L' logical. 'I' (binary text) exists only on
// the wire: SetType('I') gives an empty 'C' variant. Qt conversions: qvariantconv.h.
#include "lib_base/list.h"

class tString;
class tVariantList;

class tVariant {
public:
    tVariant() = default;
    // Deep copies: texts and nested lists are copied.
    tVariant(const tVariant& other);
    tVariant& operator=(const tVariant& other);
    virtual ~tVariant();
    // SetType('U').
    virtual void Clear();

    // Frees the owned text or list, then takes the new type with an empty value: 'A' an empty list,
    // 'C' and 'I' an empty text (type 'C'), 'D' and 'N' 0.0, 'L' false, anything else no value.
    void SetType(char type);
    char Type() const { return type_; }

    // The text of a 'C' variant; another type is an assertion.
    tString& String();
    const tString& String() const;
    // The list of an 'A' variant; another type is an assertion.
    tVariantList& List();
    const tVariantList& List() const;
    // The double of a 'D' or 'N' variant, 0.0 for other types.
    double Double() const;
    // The logical of an 'L' variant, false for other types.
    bool Logical() const;

    // Set type and value together.
    void SetString(const char* text);
    void SetString(const tString& text);
    void SetNumber(double value);
    void SetDate(double serial);
    void SetLogical(bool value);

private:
    char type_ = 'U';
    union {
        tString* text;
        tVariantList* list;
        double number;
        unsigned char logical;
    } value_{};
};

// A list of variants that owns them.
class tVariantList : public tAutoArray<tVariant> {
public:
    tVariantList() = default;
    // Deep copy.
    tVariantList(const tVariantList& other);
    tVariantList& operator=(const tVariantList& other);
};
