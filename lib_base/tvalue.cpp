#include "lib_base/tvalue.h"

#include "lib_base/bounds.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/qtext.h"

static_assert(lfbounds::kMaxTextBytes == tString::MaxCapacity - 1, "a value's text is a string's");

TValue::TValue() : held_(33, ' ') {}

TValue::TValue(const TValue& other) : maxLength_(other.maxLength_), held_(33, ' ') {
    *this = other;
}

TValue& TValue::operator=(const TValue& other) {
    if (this == &other) return *this;
    switch (other.type_) {
    case 'C': setString(other.asString()); break;
    case 'D': {
        double d = other.asDate();
        if (d == 0.0 && programLanguage() == 2) d = -1.0;
        setDate(d);
        break;
    }
    case 'L': setBoolean(other.asBoolean()); break;
    case 'N': setNumeric(other.asNumeric()); break;
    case 'I':
        reset();
        type_ = 'C';
        break;
    default: break;
    }
    return *this;
}

TValue::~TValue() {
    value_.number = 0.0;
    type_ = 'U';
}

void TValue::reset() {
    value_.number = 0.0;
    value_.text = nullptr;
    type_ = 'U';
}

void TValue::setNumeric(double value) {
    if (type_ != 'N') reset();
    type_ = 'N';
    value_.number = value;
}

void TValue::setDate(double serial) {
    if (type_ != 'D') reset();
    type_ = 'D';
    value_.number = serial;
}

void TValue::setBoolean(unsigned char value) {
    if (type_ != 'L') reset();
    type_ = 'L';
    value_.logical = value;
}

void TValue::setString(const char* text) {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    if (maxLength_ > 0 && n > maxLength_) n = maxLength_;
    if (type_ != 'C' || n == 0) reset();
    type_ = 'C';
    if (n > 0) {
        // Through a copy: text may point into the held string itself.
        held_ = tString(text, n + 1);
        value_.text = held_.c_str();
    } else {
        value_.text = nullptr;
    }
}

void TValue::appendString(const char* text, int n) {
    n = text && n > 0 ? static_cast<int>(::strnlen(text, static_cast<size_t>(n))) : 0;
    if (type_ != 'C' || !value_.text) {
        // Nothing held yet: the text alone, as setString takes it.
        setString(n > 0 ? tString(text, n + 1).c_str() : nullptr);
        return;
    }
    const int length = textLength();
    if (maxLength_ > 0) n = std::min(n, maxLength_ - length);
    n = std::min(n, tString::MaxCapacity - 1 - length);
    if (n <= 0) return;
    // A text that lies in the held string itself is copied before the string may move.
    const char* held = held_.c_str();
    const std::string own = text >= held && text < held + held_.Capacity() ? std::string(text, size_t(n)) : std::string();
    const char* from = own.empty() ? text : own.c_str();
    const int64_t need = int64_t(length) + n + 1;
    if (held_.Capacity() < need)
        held_.Reserve(int(std::min<int64_t>(tString::MaxCapacity, std::max<int64_t>(need, 2 * int64_t(held_.Capacity())))));
    held_.Append(from, n);
    value_.text = held_.c_str();
}

int TValue::textLength() const {
    if (!value_.text) return 0;
    // The held string keeps the length of the text it holds.
    if (value_.text == held_.c_str() && value_.text[held_.Length()] == 0) return held_.Length();
    return static_cast<int>(std::strlen(value_.text));
}

void TValue::setString(const QString& text) {
    // A text longer than a string holds is cut to what it holds (a field's own limit cuts it before
    // it gets here; one that has none, such as the simple editor, would otherwise end the program
    // with a string overflow).
    QStringView held(text);
    if (text.size() * maxBytesPerUnit() > lfbounds::kMaxTextBytes) {
        const qsizetype keep = prefixWithinBytes(text, lfbounds::kMaxTextBytes);
        if (keep < text.size()) {
            lfbounds::logBounded("TValue", "text length in characters", text.size(), keep);
            held = held.left(keep);
        }
    }
    const QByteArray bytes = bytesOfQString(held);
    setString(bytes.constData());
}

double TValue::asNumeric() const {
    if (type_ != 'N') throw TRemoteException("ERR0021: Invalid TValue::asNumeric()", "tvalue", 73);
    return value_.number;
}

double TValue::asDate() const {
    if (type_ != 'D') throw TRemoteException("ERR0022: Invalid TValue::asDate()", "tvalue", 81);
    return value_.number;
}

unsigned char TValue::asBoolean() const {
    if (type_ != 'L') throw TRemoteException("ERR0023: Invalid TValue::asBoolean()", "tvalue", 89);
    return value_.logical;
}

const char* TValue::asString() const {
    if (type_ != 'C') throw TRemoteException("ERR0024: Invalid TValue::asString()", "tvalue", 109);
    return value_.text;
}

void* TValue::data() {
    switch (type_) {
    case 'C': return const_cast<char*>(value_.text);
    case 'D':
    case 'N':
    case 'L': return &value_;
    default: return nullptr;
    }
}

int TValue::size() const {
    switch (type_) {
    case 'C': return textLength();
    case 'D':
    case 'N': return 8;
    case 'L': return 1;
    default: return 0;
    }
}

bool TValue::isValid() const {
    return !(type_ == 'D' && value_.number < 0.0);
}
