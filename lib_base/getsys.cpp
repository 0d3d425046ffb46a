#include "lib_base/getsys.h"

#include "lib_base/assertion.h"
#include "lib_base/buildvariant.h"
#include "lib_base/picture.h"

TGetSys::TGetSys() = default;

TGetSys::~TGetSys() = default;

void TGetSys::SetVar(void* buffer, char type) {
    m_value = buffer;
    m_type = type;
    Rebuild();
}

void TGetSys::SetPicture(const char* text) {
    m_pictureText = text ? text : "";
    Rebuild();
}

void TGetSys::InitPicture(const char* text) {
    m_pictureText = text ? text : "";
    m_value = nullptr;
}

void TGetSys::SetDateFormat(const char* format, int pivot, bool fourDigit) {
    m_dateFormat = format ? format : "";
    if (pivot != 0) m_pivot = pivot;
    m_fourDigit = fourDigit;
}

void TGetSys::SetMaskChar(char c) {
    m_maskChar = c;
    if (auto* s = dynamic_cast<TPictureString*>(m_picture.get())) s->SetMaskChar(c);
}

void TGetSys::SetKeepAccents(bool on) { m_keepAccents = on; }

void TGetSys::SetPassword(bool on) {
    m_password = on;
    if (auto* s = dynamic_cast<TPictureString*>(m_picture.get())) s->SetPassword(on);
}

void TGetSys::SetDecimalMode(int mode) { m_decimalMode = mode; }

void TGetSys::Rebuild() {
    m_picture.reset();
    if (!m_value) return;
    std::unique_ptr<TPicture> p;
    switch (m_type) {
    case 'C': {
        auto s = std::make_unique<TPictureString>();
        s->SetMaskChar(m_maskChar);
        s->SetKeepAccents(m_keepAccents);
        s->SetPassword(m_password);
        p = std::move(s);
        break;
    }
    case 'D': {
        auto d = std::make_unique<TPictureDate>();
        d->SetDateFormat(m_dateFormat.c_str());
        if (m_pivot != 0) d->SetPivot(m_pivot);
        d->SetFourDigitYear(m_fourDigit);
        p = std::move(d);
        break;
    }
    case 'L':
        p = std::make_unique<TPictureBool>();
        break;
    case 'N': {
        auto n = std::make_unique<TPictureNumeric>();
        n->SetDecimalMode(m_decimalMode);
        p = std::move(n);
        break;
    }
    default:
        ThrowAssert("tgetsys", __LINE__, "invalid value type");
    }
    p->SetValue(m_value);
    p->SetPicture(m_pictureText.c_str());
    m_picture = std::move(p);
}

void TGetSys::GetValue(void* out, int size) {
    if (m_picture) m_picture->GetValue(out, size);
}

void TGetSys::GetDisplayText(char* buffer, int size) {
    if (m_picture) m_picture->GetDisplayText(buffer, size);
}

void TGetSys::GetRawText(AutoChar& out) {
    if (m_picture) m_picture->GetRawText(out);
}

void TGetSys::InsertChar(char key, int& pos) {
    if (m_picture) m_picture->InsertChar(key, pos);
}

void TGetSys::PutChar(char key, int& pos) {
    if (m_picture) m_picture->PutChar(key, pos);
}

void TGetSys::DeleteChar(int& pos) {
    if (m_picture) m_picture->DeleteChar(pos);
}

void TGetSys::BackSpace(int& pos) {
    if (m_picture) m_picture->BackSpace(pos);
}

void TGetSys::GetHomePos(int& out) {
    if (m_picture) m_picture->GetHomePos(out);
}

void TGetSys::GetEditText(char* buffer, int size) {
    if (m_picture) m_picture->GetEditText(buffer, size);
}

void TGetSys::Clear() {
    // A cleared number reads back as 0, also when it was too large to show, and is positive: what
    // is typed next is the whole number.
    if (auto* n = dynamic_cast<TPictureNumeric*>(m_picture.get())) n->Empty();
    else if (m_picture) m_picture->Clear();
}

bool TGetSys::Accepts(char key, int pos) const { return !m_picture || m_picture->Accepts(key, pos); }

bool TGetSys::TypeKey(char key, int start, int end, int& pos, bool insert) {
    if (!m_picture) return false;
    if (start < end) return m_picture->TypeOver(key, start, end, pos, insert);
    return m_picture->TypeAt(key, pos, insert);
}

bool TGetSys::Paste(const char* text, int start, int end, int& pos, bool insert) {
    if (!m_picture) return false;
    return m_picture->Paste(text, start, end, pos, insert);
}

void TGetSys::EraseKey(bool backspace, int start, int end, int& pos) {
    if (!m_picture) return;
    if (start < end) m_picture->EraseRange(start, end, pos);
    else m_picture->EraseAt(backspace, pos);
    // A cursor left at the start goes where typing starts (past a literal opening the template); a
    // number places its cursor among its digits itself.
    if (pos == 0 && m_type != 'N') m_picture->GetHomePos(pos);
}

int TGetSys::GetScrollWidth() const {
    if (auto* s = dynamic_cast<TPictureString*>(m_picture.get())) return s->ScrollWidth();
    return 0;
}

int TGetSys::GetLength() const {
    if (!m_picture) return 0;
    if (auto* n = dynamic_cast<TPictureNumeric*>(m_picture.get())) return n->PointPosition();
    return m_picture->Length();
}

bool TGetSys::IsFull() const {
    if (!m_picture) return true;
    if (auto* s = dynamic_cast<TPictureString*>(m_picture.get())) {
        if (!s->RightToLeft()) return true;
        TMask* first = s->FirstEditable();
        return first && !first->IsBlank();
    }
    if (auto* n = dynamic_cast<TPictureNumeric*>(m_picture.get())) {
        if (n->FirstDigitFilled()) return true;
        return n->PointPosition() < n->Length() && !n->HasLeftFunction();
    }
    return true;
}

char TGetSys::GetDecimalPoint() const {
    auto* n = dynamic_cast<TPictureNumeric*>(m_picture.get());
    if (!n) return 0;
    // The earlier build knows the comma for mode 0 only.
    const bool comma = n->DecimalMode() == 0 || (n->DecimalMode() == 2 && !isEarlierBuild());
    return n->EApplied() && comma ? ',' : '.';
}
