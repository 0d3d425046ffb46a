#include "lib_base/variant.h"

#include "lib_base/assertion.h"
#include "lib_base/stringz.h"

#include <utility>

tVariant::tVariant(const tVariant& other) {
    *this = other;
}

tVariant& tVariant::operator=(const tVariant& other) {
    if (this == &other) return *this;
    switch (other.type_) {
    case 'C': {
        const tString copy = *other.value_.text; // other may live inside this variant's list
        SetType('C');
        *value_.text = copy;
        break;
    }
    case 'A': {
        tVariantList* copy = new tVariantList(*other.value_.list);
        SetType('U');
        type_ = 'A';
        value_.list = copy;
        break;
    }
    case 'D':
    case 'N': {
        const double d = other.value_.number;
        SetType(other.type_);
        value_.number = d;
        break;
    }
    case 'L': {
        const unsigned char b = other.value_.logical;
        SetType('L');
        value_.logical = b;
        break;
    }
    default: SetType(other.type_);
    }
    return *this;
}

tVariant::~tVariant() {
    tVariant::SetType('U');
}

void tVariant::Clear() {
    SetType('U');
}

void tVariant::SetType(char type) {
    if (type_ == 'C') delete value_.text;
    else if (type_ == 'A') delete value_.list;
    value_.number = 0.0;
    type_ = 'U';
    switch (type) {
    case 'A':
        value_.list = new tVariantList;
        type_ = 'A';
        break;
    case 'C':
    case 'I':
        value_.text = new tString;
        type_ = 'C';
        break;
    case 'D':
    case 'N':
        value_.number = 0.0;
        type_ = type;
        break;
    case 'L':
        value_.logical = 0;
        type_ = 'L';
        break;
    default: type_ = type;
    }
}

tString& tVariant::String() {
    if (type_ != 'C') ThrowAssert("variant", __LINE__, "tVariant is not of type C", 0);
    return *value_.text;
}

const tString& tVariant::String() const {
    return const_cast<tVariant*>(this)->String();
}

tVariantList& tVariant::List() {
    if (type_ != 'A') ThrowAssert("variant", __LINE__, "tVariant is not of type A", 0);
    return *value_.list;
}

const tVariantList& tVariant::List() const {
    return const_cast<tVariant*>(this)->List();
}

double tVariant::Double() const {
    return type_ == 'D' || type_ == 'N' ? value_.number : 0.0;
}

bool tVariant::Logical() const {
    return type_ == 'L' && value_.logical != 0;
}

void tVariant::SetString(const char* text) {
    const tString copy(text);
    SetType('C');
    *value_.text = copy;
}

void tVariant::SetString(const tString& text) {
    const tString copy(text);
    SetType('C');
    *value_.text = copy;
}

void tVariant::SetNumber(double value) {
    SetType('N');
    value_.number = value;
}

void tVariant::SetDate(double serial) {
    SetType('D');
    value_.number = serial;
}

void tVariant::SetLogical(bool value) {
    SetType('L');
    value_.logical = value ? 1 : 0;
}

tVariantList::tVariantList(const tVariantList& other) : tAutoArray<tVariant>() {
    *this = other;
}

tVariantList& tVariantList::operator=(const tVariantList& other) {
    if (this == &other) return *this;
    tVariantList copy;
    copy.SetCapacity(other.Count());
    for (const tVariant* v : other) copy.Add(new tVariant(*v));
    Clear();
    std::swap(items_, copy.items_);
    std::swap(count_, copy.count_);
    std::swap(capacity_, copy.capacity_);
    return *this;
}
