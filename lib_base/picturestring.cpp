// Character pictures.
#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/memory.h"
#include "lib_base/picture.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kStringChars = "Xx#AaNn9!";
constexpr char kInputFill = static_cast<char>(0xB7); // shown in the empty cells of an 'I' field
constexpr int kMaxInputTemplate = 540;
constexpr int kMaxScrollDigits = 5;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value text with every "@<n>" written out as n "@" (a bare "@" stays one).
tString expandInputTemplate(const char* v) {
    tString out;
    for (const char* p = v; *p;) {
        if (*p != '@' || !isDecimalDigit(p[1])) {
            out += *p++;
        } else {
            ++p;
            long n = 0;
            while (isDecimalDigit(*p)) {
                if (n <= kMaxInputTemplate) n = n * 10 + (*p - '0');
                ++p;
            }
            if (n > kMaxInputTemplate - out.Length())
                ThrowAssert("tpicturestring", __LINE__, "AutoChar operator[]", 1);
            for (long i = 0; i < n; ++i) out += '@';
        }
        if (out.Length() > kMaxInputTemplate) ThrowAssert("tpicturestring", __LINE__, "AutoChar operator[]", 1);
    }
    return out;
}

} // namespace

TPictureString::TPictureString() : TPicture(kStringChars) {}

unsigned char TPictureString::RemoveAccent(unsigned char c) {
    if (c >= 0xC0 && c <= 0xC3) return 'A';
    if (c == 0xC7) return 'C';
    if (c >= 0xC8 && c <= 0xCA) return 'E';
    if (c >= 0xCC && c <= 0xCE) return 'I';
    if (c == 0xD1) return 'N';
    if (c >= 0xD2 && c <= 0xD5) return 'O';
    if (c >= 0xD9 && c <= 0xDB) return 'U';
    if (c >= 0xE0 && c <= 0xE3) return 'a';
    if (c == 0xE7) return 'c';
    if (c >= 0xE8 && c <= 0xEA) return 'e';
    if (c >= 0xEC && c <= 0xEE) return 'i';
    if (c == 0xF1) return 'n';
    if (c >= 0xF2 && c <= 0xF5) return 'o';
    if (c >= 0xF9 && c <= 0xFB) return 'u';
    return c;
}

unsigned char TPictureString::UpperCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c < 0x80) return c;
    switch (threadCodePage()) {
    case CodePageCyrillic:
        if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);
        switch (c) {
        case 0x83: return 0x81;
        case 0x90: return 0x80;
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9D: return 0x8D;
        case 0x9E: return 0x8E;
        case 0x9F: return 0x8F;
        case 0xA2: return 0xA1;
        case 0xB3: return 0xB2;
        case 0xB4: return 0xA5;
        case 0xB8: return 0xA8;
        case 0xBA: return 0xAA;
        case 0xBC: return 0xA3;
        case 0xBE: return 0xBD;
        case 0xBF: return 0xAF;
        default: return c;
        }
    case CodePageUtf8:
        // Bytes of multi-byte letters are left alone: changing one would break the letter.
        return c;
    default:
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
        switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
        }
    }
}

char TPictureString::ConvertKey(char c) const {
    if (m_password) return c == ' ' || c == 0 ? c : 'x';
    if (m_keepAccents) return c;
    const int cp = threadCodePage();
    // cp1251 letters live where the Latin accents are; UTF-8 letters span several bytes.
    if (cp == CodePageCyrillic || cp == CodePageUtf8) return c;
    return static_cast<char>(RemoveAccent(static_cast<unsigned char>(c)));
}

void TPictureString::Parse() {
    m_rFlag = m_iFlag = m_sFlag = m_leftFlag = false;
    m_scrollWidth = 0;
    m_startEmpty = false;
    m_fill = ' ';
    SetTemplateChars(kStringChars);
    TPicture::Parse();
    if (m_length > 0) return;
    const char* v = m_value ? static_cast<const char*>(m_value) : "";
    if (m_iFlag && std::strchr(v, '@')) {
        SetTemplate(expandInputTemplate(v));
        m_startEmpty = true;
    } else {
        SetTemplate(tString(static_cast<int>(std::strlen(v)) + 1, 'X'));
        SetTemplateChars(kStringChars);
    }
}

void TPictureString::ParseFunction(char letter, int position) {
    switch (letter) {
    case '<':
        m_leftFlag = true;
        break;
    case 'I':
        m_iFlag = true;
        SetTemplateChars("@");
        m_fill = kInputFill;
        break;
    case 'R':
        m_rFlag = true;
        break;
    case 'S': {
        m_sFlag = true;
        const char* p = m_picture.c_str() + position + 1;
        int digits = 0;
        int width = 0;
        for (; isDecimalDigit(p[digits]); ++digits) {
            if (digits == kMaxScrollDigits) ThrowAssert("tpicturestring", __LINE__, "AutoChar overrun", 1);
            width = width * 10 + (p[digits] - '0');
        }
        m_scrollWidth = width;
        break;
    }
    default:
        break;
    }
}

void TPictureString::ApplyFunction(char letter, char* buffer) {
    if (letter != '!') return;
    for (char* p = buffer; *p; ++p) *p = static_cast<char>(UpperCase(static_cast<unsigned char>(*p)));
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        c->ch = static_cast<char>(UpperCase(static_cast<unsigned char>(c->ch)));
    }
}

void TPictureString::CreateCells(int n) {
    for (int i = 0; i < n; ++i) m_cells.Add(new TMaskString);
}

void TPictureString::LoadValue() {
    ResetCells();
    m_rebuildPending = false;
    if (!m_value || m_startEmpty) return;
    const char* v = static_cast<const char*>(m_value);
    if (m_rFlag || m_iFlag) {
        TMask* cell = FirstEditable();
        for (const char* p = v; *p && cell; ++p, cell = cell->next) cell->ch = ConvertKey(*p);
    } else {
        for (int i = 0; i < m_length && v[i]; ++i)
            if (m_cells[i]->editable) m_cells[i]->ch = ConvertKey(v[i]);
    }
}

void TPictureString::GetValue(void* out, int size) {
    char* o = static_cast<char*>(out);
    if (!o || size <= 0) return;
    int n = 0;
    for (int i = 0; i < m_length && n < size - 1; ++i) {
        TMask* c = m_cells[i];
        if (c->editable) {
            char ch = c->GetChar();
            if (m_iFlag && ch == kInputFill) ch = ' ';
            o[n++] = ch;
        } else if (!m_rFlag) {
            o[n++] = c->tmpl;
        }
    }
    o[n] = 0;
}

void TPictureString::GetDisplayText(char* buffer, int size) {
    TPicture::GetDisplayText(buffer, size);
    if (!m_maskChar || !buffer || size <= 0) return;
    const int last = LastEnteredCell();
    for (int i = 0; buffer[i]; ++i)
        if (i <= last || buffer[i] != ' ') buffer[i] = m_maskChar;
}

void TPictureString::TypeKey(char key, int& pos, bool insert) {
    const char k = ConvertKey(key);
    // Right-to-left entry: a cursor at the end of the field types into the last cell.
    if (m_leftFlag && pos >= m_length) GetHomePos(pos);
    if (pos < 0 || pos >= m_length) return;
    if (m_sFlag) m_rebuildPending = true;
    TMask* cell = m_cells[pos];
    if (m_leftFlag) {
        if (TMask* target = cell->editable ? cell : cell->next) target->insertLeft = true;
        cell->InsertChar(k, pos);
    } else if (insert && !m_maskChar) {
        cell->InsertChar(k, pos);
    } else {
        cell->PutChar(k, pos, true);
    }
}

void TPictureString::InsertChar(char key, int& pos) { TypeKey(key, pos, true); }

bool TPictureString::Accepts(char key, int pos) const {
    // The key as typing converts it; right-to-left entry types at the end into the last cell.
    if (m_leftFlag && pos >= m_length) const_cast<TPictureString*>(this)->GetHomePos(pos);
    return TPicture::Accepts(ConvertKey(key), pos);
}

void TPictureString::PutChar(char key, int& pos) { TypeKey(key, pos, false); }

// ---- editing as text ----

bool TPictureString::EditsAsText() const {
    // Every cell editable and of one kind: a template that mixes kinds ("AAA999") has parts as a
    // date has, and a character moved from one part into the other would be refused there.
    if (m_length == 0) return false;
    for (int i = 0; i < m_length; ++i)
        if (!m_cells[i]->editable || m_cells[i]->tmpl != m_cells[0]->tmpl) return false;
    return true;
}

bool TPictureString::InsertText(char key, int i, int& pos) {
    if (i < 0 || i >= m_length) return false;
    char k = key;
    if (!m_cells[i]->Validate(k)) return false;
    // Right-to-left text moves on towards the start of the field.
    const int step = m_leftFlag ? -1 : 1;
    const int edge = m_leftFlag ? 0 : m_length - 1;
    // Nothing typed pushes a character out of the field: only a blank leaves it.
    if (!m_cells[edge]->IsBlank()) return false;
    for (int j = edge; j != i; j -= step) {
        char c = m_cells[j - step]->ch;
        if (c != ' ' && c != 0 && !m_cells[j]->Validate(c)) return false;
    }
    for (int j = edge; j != i; j -= step) {
        TMask* to = m_cells[j];
        TMask* from = m_cells[j - step];
        char c = from->ch;
        if (c == ' ' || c == 0) {
            to->ch = ' ';
        } else {
            to->Validate(c);
            to->ch = c;
        }
        to->entered = from->entered;
    }
    m_cells[i]->ch = k;
    m_cells[i]->entered = true;
    pos = i + 1;
    if (m_sFlag) m_rebuildPending = true;
    return true;
}

int TPictureString::LeftEntryCell(int pos) const {
    int first = m_length;
    for (int i = 0; i < m_length; ++i)
        if (!m_cells[i]->IsBlank()) {
            first = i;
            break;
        }
    // A cursor at the end types into the last cell, one in the blanks before the text in front of it.
    return std::max(std::min(pos, m_length) - 1, first - 1);
}

bool TPictureString::TypeAt(char key, int& pos, bool insert) {
    if (!EditsAsText()) return TPicture::TypeAt(key, pos, insert);
    // A key refused changes nothing: the keys typed over a selection go on after it.
    const bool run = pos >= 0 && pos == m_runPos;
    const char k = ConvertKey(key);
    if (m_leftFlag) {
        // The key goes in before the cursor and the text before it moves left, as the text would
        // move in an editor whose text ends at the field's right edge.
        const int at = LeftEntryCell(pos);
        if (at < 0 || !InsertText(k, at, pos)) return false;
    } else if (pos < 0 || pos >= m_length) {
        return false;
    } else if ((insert && !m_maskChar) || run) {
        if (!InsertText(k, pos, pos)) return false;
    } else {
        char v = k;
        if (!m_cells[pos]->Validate(v)) return false;
        if (m_sFlag) m_rebuildPending = true;
        m_cells[pos]->PutChar(k, pos, true);
    }
    m_runPos = run ? pos : -1;
    return true;
}

bool TPictureString::TypeOver(char key, int start, int end, int& pos, bool insert) {
    if (!EditsAsText()) return TPicture::TypeOver(key, start, end, pos, insert);
    start = std::max(start, 0);
    end = std::min(end, m_length);
    if (start >= end) {
        pos = start;
        return TypeAt(key, pos, insert);
    }
    // The cell the key lands in once the selection has gone: its start, or with '<' the cell
    // before its end (the text before it closes up to there).
    const char k = ConvertKey(key);
    char v = k;
    if (!m_cells[m_leftFlag ? end - 1 : start]->Validate(v)) return false;
    EraseRange(start, end, pos);
    if (m_leftFlag) return TypeAt(key, pos, insert);
    if (!InsertText(k, start, pos)) m_cells[start]->PutChar(k, pos, true);
    m_runPos = pos;
    return true;
}

void TPictureString::EraseRange(int start, int end, int& pos) {
    if (!EditsAsText()) {
        TPicture::EraseRange(start, end, pos);
        return;
    }
    m_runPos = -1;
    start = std::max(start, 0);
    end = std::min(end, m_length);
    if (start >= end) {
        pos = std::max(start, 0);
        return;
    }
    if (m_sFlag) m_rebuildPending = true;
    const int n = end - start;
    if (!m_leftFlag) {
        for (int k = 0; k < n; ++k) m_cells[start]->DeleteChar();
        pos = start;
        // The keys typed next take the selection's place as keys typed over it do.
        m_runPos = start;
        return;
    }
    // Right-to-left: the text before the selection closes up towards the right edge.
    for (int j = end - 1; j >= 0; --j) {
        TMask* to = m_cells[j];
        TMask* from = j - n >= 0 ? m_cells[j - n] : nullptr;
        char c = from ? from->ch : ' ';
        if (c == ' ' || c == 0 || !to->Validate(c)) {
            to->ch = ' ';
            to->entered = false;
        } else {
            to->ch = c;
            to->entered = from->entered;
        }
    }
    pos = end;
}

void TPictureString::EraseAt(bool backspace, int& pos) {
    if (!EditsAsText() || !m_leftFlag) {
        TPicture::EraseAt(backspace, pos);
        return;
    }
    if (backspace) {
        if (pos <= 0) return;
        const int at = std::min(pos, m_length);
        EraseRange(at - 1, at, pos);
    } else if (pos >= 0 && pos < m_length) {
        EraseRange(pos, pos + 1, pos);
    }
}

void TPictureString::GetHomePos(int& out) {
    if (!m_leftFlag) {
        TPicture::GetHomePos(out);
        return;
    }
    out = m_length > 0 ? m_length - 1 : 0;
    if (m_length == 0) return;
    TMask* last = m_cells[m_length - 1];
    if (last->editable) out = last->index;
    else if (last->prev) out = last->prev->index;
}

void TPictureString::GetEditText(char* buffer, int size) {
    if (m_rebuildPending && !m_startEmpty) {
        // Rebuilt from the field's own value: the shown text would carry masks and literals.
        AutoChar value(m_length + 1, __FILE__, __LINE__);
        GetValue(value.data(), value.size());
        struct Restore {
            void*& slot;
            void* saved;
            ~Restore() { slot = saved; }
        } restore{m_value, m_value};
        m_value = value.data();
        m_rebuildPending = false;
        const int run = m_runPos; // the rebuild changes no cell: the keys typed over a selection go on
        Build();
        LoadValue();
        m_runPos = run;
    }
    m_rebuildPending = false;
    GetDisplayText(buffer, size);
}
