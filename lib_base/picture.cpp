// The picture engine: cells and the picture base; logical pictures.
#include "lib_base/picture.h"

#include "lib_base/assertion.h"
#include "lib_base/memory.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// ---- cells ----

TMask::~TMask() = default;

char TMask::GetChar() const { return isBlank(ch) ? fill : ch; }

bool TMask::Validate(char&) const { return true; }

bool TMask::Set(char c) {
    if (!Validate(c)) return false;
    ch = c;
    entered = true;
    return true;
}

void TMask::PushOn(char c, bool wasEntered, bool leftwards) {
    // A loop, not a recursion: templates may be long. A blank has nothing to push: the gap takes
    // the insertion up.
    TMask* cell = this;
    while (!isBlank(c)) {
        TMask* to = leftwards ? cell->prev : cell->next;
        if (!to) return; // falls off the end
        to->insertLeft = leftwards;
        char v = c;
        if (!to->Validate(v)) return;
        const char old = to->ch;
        const bool oldEntered = to->entered;
        to->ch = v;
        to->entered = wasEntered;
        c = old;
        wasEntered = oldEntered;
        cell = to;
    }
}

void TMask::InsertChar(char key, int& pos) {
    if (!editable) {
        pos = index + 1;
        if (next) next->InsertChar(key, pos);
        return;
    }
    char c = key;
    if (!Validate(c)) return;
    const char old = ch;
    const bool oldEntered = entered;
    ch = c;
    entered = true;
    pos = index + 1;
    PushOn(old, oldEntered, insertLeft);
}

void TMask::PutChar(char key, int& pos, bool advance) {
    const int after = (advance && next) ? next->index : index + 1;
    if (!editable) {
        pos = after;
        if (next) next->PutChar(key, pos, advance);
        return;
    }
    char c = key;
    if (!Validate(c)) return;
    ch = c;
    entered = true;
    pos = after;
}

void TMask::DeleteChar() {
    if (!editable) {
        if (next) next->DeleteChar();
        return;
    }
    for (TMask* cell = this; cell;) {
        TMask* from = cell->ShiftSource();
        char c = from ? from->ch : ' ';
        if (!isBlank(c) && cell->Validate(c)) {
            cell->ch = c;
            cell->entered = from->entered;
        } else {
            cell->ch = ' ';
            cell->entered = false;
        }
        cell = from;
    }
}

void TMask::BackSpace(int& pos) {
    if (!editable) {
        if (prev) prev->BackSpace(pos);
        return;
    }
    DeleteChar();
    pos = prev ? prev->index + 1 : index;
}

bool TMaskString::Validate(char& c) const {
    switch (tmpl) {
    case '!':
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return true;
    case '@':
    case 'X':
        return true;
    case '#':
        return isDigit(c) || c == ' ' || c == '-';
    case '9':
        return isDigit(c) || c == '-';
    case 'A':
        return !isDigit(c);
    case 'N':
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    default:
        return !strict;
    }
}

bool TMaskNumeric::Validate(char& c) const { return isDigit(c); }

void TMaskNumeric::InsertChar(char key, int& pos) {
    insertLeft = true; // entry from the right
    TMask::InsertChar(key, pos);
}

TMask* TMaskNumeric::ShiftSource() const {
    // Digits of the integer part do not move into the decimals or back.
    if (next && (index < point) != (next->index < point)) return nullptr;
    return next;
}

bool TMaskDate::Validate(char& c) const { return isDigit(c); }

bool TMaskBool::Validate(char&) const { return true; }

// ---- picture base ----

TPicture::TPicture(const char* editSet) : m_editSet(editSet) {}

TPicture::~TPicture() = default;

void TPicture::SetTemplateChars(const char* set) {
    m_editSet = set ? set : "";
    for (int i = 0; i < m_cells.Count(); ++i) m_cells[i]->editSet = m_editSet.c_str(); // the old text is gone
}

bool TPicture::HasFunction(char letter) const {
    for (int i = 0; i < m_functions.Length(); ++i) {
        char c = m_functions[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == letter) return true;
    }
    return false;
}

void TPicture::SetTemplate(const tString& t) {
    m_template = t;
    m_length = t.Length();
}

void TPicture::SetPicture(const char* text) {
    m_picture = "";
    m_zFlag = m_nFlag = false;
    bool keep = false;
    if (text && *text) {
        keep = true;
        if (const char* at = std::strchr(text, '@')) {
            const char* p = at + 1;
            if (*p == ' ' || *p == 0) keep = false; // "@" without a function letter
            for (; *p && *p != ' '; ++p) {
                if (*p == 'Z' || *p == 'z') m_zFlag = true;
                if (*p == 'N' || *p == 'n') m_nFlag = true;
            }
        }
        if (!keep) m_zFlag = m_nFlag = false;
    }
    if (keep) m_picture = text;
    Build();
    if (!keep && m_length > 0) m_picture = m_template;
    LoadValue();
}

void TPicture::Parse() {
    m_functions = "";
    m_functionStart = -1;
    const char* text = m_picture.c_str();
    tString t;
    if (const char* at = std::strchr(text, '@')) {
        const char* p = at + 1;
        const char* letters = p;
        while (*p && *p != ' ') ++p;
        m_functionStart = static_cast<int>(letters - text);
        m_functions = tString(letters, static_cast<int>(p - letters) + 1);
        while (*p == ' ') ++p;
        t = p;
        t.RTrim();
    } else {
        t = text;
    }
    SetTemplate(t);
    for (int i = 0; i < m_functions.Length(); ++i) {
        char c = m_functions[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        ParseFunction(c, m_functionStart + i);
    }
}

void TPicture::Build() {
    m_built = false;
    m_runPos = -1;
    m_cells.Clear();
    SetTemplate("");
    Parse();
    CreateCells(m_length);
    if (m_cells.Count() != m_length) ThrowAssert("tpicture", __LINE__, "cells and template differ");
    LinkCells();
    m_built = true;
}

void TPicture::LinkCells() {
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        c->tmpl = m_template[i];
        c->index = i;
        c->editSet = m_editSet.c_str();
        c->editable = c->tmpl != 0 && std::strchr(m_editSet.c_str(), c->tmpl) != nullptr;
        c->fill = m_fill;
        c->strict = m_strict;
        c->ch = ' ';
        c->entered = false;
        c->insertLeft = false;
    }
    RelinkNeighbours();
}

void TPicture::RelinkNeighbours() {
    TMask* prev = nullptr;
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        c->prev = prev;
        if (c->editable) prev = c;
    }
    TMask* next = nullptr;
    for (int i = m_length - 1; i >= 0; --i) {
        TMask* c = m_cells[i];
        c->next = next;
        if (c->editable) next = c;
    }
}

TMask* TPicture::FirstEditable() const {
    for (int i = 0; i < m_length; ++i)
        if (m_cells[i]->editable) return m_cells[i];
    return nullptr;
}

void TPicture::ApplyFunctions(char* buffer) {
    for (int i = 0; i < m_functions.Length(); ++i) {
        char c = m_functions[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        ApplyFunction(c, buffer);
    }
}

void TPicture::GetDisplayText(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (!m_built) Build();
    int i = 0;
    for (; i < m_length && i < size - 1; ++i) {
        TMask* c = m_cells[i];
        buffer[i] = c->editable ? c->GetChar() : c->tmpl;
    }
    buffer[i] = 0;
    ApplyFunctions(buffer);
}

void TPicture::GetDisplayTextBuf(AutoChar& out) { GetDisplayText(out.data(), out.size()); }

void TPicture::GetEditText(char* buffer, int size) { GetDisplayText(buffer, size); }

void TPicture::GetEditTextBuf(AutoChar& out) { GetEditText(out.data(), out.size()); }

void TPicture::GetRawText(AutoChar& out) {
    char* buffer = out.data();
    const int size = out.size();
    if (!buffer || size <= 0) return;
    int n = 0;
    for (int i = 0; i < m_length && n < size - 1; ++i)
        if (m_cells[i]->editable) buffer[n++] = m_cells[i]->GetChar();
    buffer[n] = 0;
    ApplyFunctions(buffer);
}

void TPicture::InsertChar(char key, int& pos) {
    if (pos >= 0 && pos < m_length) m_cells[pos]->InsertChar(key, pos);
}

bool TPicture::Accepts(char key, int pos) const {
    if (pos < 0 || pos >= m_length) return false;
    TMask* cell = m_cells[pos];
    if (!cell->editable) cell = cell->next;
    char c = key;
    return cell && cell->Validate(c);
}

void TPicture::PutChar(char key, int& pos) {
    if (pos >= 0 && pos < m_length) m_cells[pos]->PutChar(key, pos, true);
}

void TPicture::DeleteChar(int& pos) {
    if (pos >= 0 && pos < m_length) m_cells[pos]->DeleteChar();
}

void TPicture::BackSpace(int& pos) {
    if (pos >= 1 && pos <= m_length) m_cells[pos - 1]->BackSpace(pos);
}

bool TPicture::CoversAll(int start, int end) const {
    bool any = false;
    for (int i = 0; i < m_length; ++i) {
        if (!m_cells[i]->editable) continue;
        if (i < start || i >= end) return false;
        any = true;
    }
    return any;
}

void TPicture::EraseRange(int start, int end, int& pos) {
    m_runPos = -1;
    start = std::max(start, 0);
    end = std::min(end, m_length);
    for (int i = start; i < end; ++i) {
        TMask* c = m_cells[i];
        if (!c->editable) continue;
        c->ch = ' ';
        c->entered = false;
    }
    pos = start;
}

bool TPicture::TypeOver(char key, int start, int end, int& pos, bool insert) {
    // Typing starts at the selection's first editable cell; a key that cell refuses keeps the
    // selection as it is.
    if (!Accepts(key, std::max(start, 0))) return false;
    EraseRange(start, end, pos);
    return TypeAt(key, pos, insert);
}

bool TPicture::TypeAt(char key, int& pos, bool insert) {
    m_runPos = -1;
    if (!Accepts(key, pos)) return false;
    if (insert && InsertLoses(key, pos)) return false;
    if (insert) InsertChar(key, pos);
    else PutChar(key, pos);
    return true;
}

bool TPicture::InsertLoses(char key, int pos) const {
    TMask* cell = m_cells[pos];
    if (!cell->editable) cell = cell->next;
    // The characters pushed on from the cell (a blank takes them up) must all find a cell that
    // takes them.
    char c = key;
    if (!cell || !cell->Validate(c)) return true;
    const bool leftwards = InsertsLeftwards();
    for (char moved = cell->ch; moved != ' ' && moved != 0;) {
        cell = leftwards ? cell->prev : cell->next;
        if (!cell || !cell->Validate(moved)) return true;
        moved = cell->ch;
    }
    return false;
}

TPicture::State TPicture::SaveState() const {
    State s;
    s.cells.reserve(size_t(m_length));
    for (int i = 0; i < m_length; ++i) s.cells.push_back({m_cells[i]->ch, m_cells[i]->entered, m_cells[i]->insertLeft});
    s.runPos = m_runPos;
    return s;
}

void TPicture::RestoreState(const State& s) {
    for (int i = 0; i < m_length && size_t(i) < s.cells.size(); ++i) {
        m_cells[i]->ch = s.cells[size_t(i)].ch;
        m_cells[i]->entered = s.cells[size_t(i)].entered;
        m_cells[i]->insertLeft = s.cells[size_t(i)].insertLeft;
    }
    m_runPos = s.runPos;
}

bool TPicture::Paste(const char* text, int start, int end, int& pos, bool insert) {
    if (!text) return true;
    const State saved = SaveState();
    bool over = start < end;
    int p = over ? start : pos;
    std::vector<char> shown(size_t(m_length) + 64, 0);
    for (const char* c = text; *c; ++c) {
        if (LiteralBeside(*c, over ? start : p)) continue;
        if (over ? TypeOver(*c, start, end, p, insert) : TypeAt(*c, p, insert)) {
            over = false;
            GetEditText(shown.data(), int(shown.size()));
            continue;
        }
        if (ShownBesideTheValue(*c)) continue;
        RestoreState(saved);
        GetEditText(shown.data(), int(shown.size()));
        return false;
    }
    pos = p;
    return true;
}

bool TPicture::LiteralBeside(char c, int at) const {
    // The template's literal where the text goes is the literal copied with the text, not a key
    // for the cell after it ("-" is a digit cell's key in a character picture). The literals on
    // either side of the place count: typing moves the cursor past those after a cell.
    for (int i = at; i >= 0 && i < m_length && !m_cells[i]->editable; ++i)
        if (m_cells[i]->tmpl == c) return true;
    for (int i = at - 1; i >= 0 && i < m_length && !m_cells[i]->editable; --i)
        if (m_cells[i]->tmpl == c) return true;
    return false;
}

bool TPicture::ShownBesideTheValue(char c) const {
    if (isBlank(c)) return true;
    for (int i = 0; i < m_length; ++i)
        if (!m_cells[i]->editable && m_cells[i]->tmpl == c) return true;
    return false;
}

void TPicture::EraseAt(bool backspace, int& pos) {
    m_runPos = -1;
    if (backspace) BackSpace(pos);
    else DeleteChar(pos);
}

void TPicture::GetHomePos(int& out) {
    out = 0;
    if (m_length > 0 && !m_cells[0]->editable) {
        if (TMask* first = FirstEditable()) out = first->index;
    }
}

void TPicture::Clear() {
    m_runPos = -1;
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        if (!c->editable) continue;
        c->ch = ' ';
        c->entered = false;
    }
}

void TPicture::LoadText(const char* text, int n) {
    Clear();
    if (!text) return;
    for (int i = 0; i < m_length && i < n && text[i]; ++i)
        if (m_cells[i]->editable) m_cells[i]->Set(text[i]);
}

void TPicture::ResetCells() {
    m_runPos = -1;
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        c->ch = ' ';
        c->entered = false;
        c->insertLeft = false;
    }
}

int TPicture::LastEnteredCell() const {
    for (int i = m_length - 1; i >= 0; --i)
        if (m_cells[i]->entered) return i;
    return -1;
}

// ---- logical pictures ----

TPictureBool::TPictureBool() : TPicture("YyLl") {}

bool TPictureBool::TypeAt(char key, int& pos, bool) { return TPicture::TypeAt(key, pos, false); }

void TPictureBool::GetValue(void*, int) {}

void TPictureBool::LoadValue() {}

void TPictureBool::ParseFunction(char, int) {}

void TPictureBool::ApplyFunction(char, char*) {}

void TPictureBool::CreateCells(int n) {
    for (int i = 0; i < n; ++i) m_cells.Add(new TMaskBool);
}
