// Numeric pictures: calculator-style entry of a double.
#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/generalfunc.h"
#include "lib_base/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDigits = 50;       // the digit texts of a number
constexpr int kMaxFormatDigits = 30; // what formatDigits can give

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number in a text such as "123.4" (the C notation, whatever the process locale).
double parseNumber(const char* text) {
    const char* end = text + std::strlen(text);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    (void)ptr;
    return ec == std::errc() ? value : 0.0;
}

[[noreturn]] void tooManyDigits(int line) { ThrowAssert("tpicturenumeric", line, "AutoChar operator[]", 1); }

// The digits of a rounded positive number with at most `decimals` decimals, trailing zeros and a
// bare point removed: "12.5", "0.05", "1000".
std::string numberText(double v, int decimals) {
    if (v == 0) return "0";
    const int estimate = static_cast<int>(std::floor(std::log10(v))) + 1;
    if (estimate > 17) {
        // A whole number (no double this large has a fraction): its exact digits, up to the 50
        // the picture can hold.
        char whole[400];
        const int n = cSnprintf(whole, sizeof whole, "%.0f", v);
        if (n < 0 || n > kMaxDigits) tooManyDigits(__LINE__);
        return whole;
    }
    // formatDigits gives at most 30 digits; past them a double has only zeros to give.
    if (decimals > kMaxFormatDigits - 1 - estimate) decimals = std::max(0, kMaxFormatDigits - 1 - estimate);
    char buf[64];
    int point = 0, sign = 0;
    formatDigits(v, decimals, &point, &sign, buf, sizeof buf);
    std::string d = buf;
    while (!d.empty() && d.back() == ' ') d.pop_back();
    while (!d.empty() && d.front() == ' ') d.erase(d.begin());
    if (static_cast<int>(d.size()) >= kMaxFormatDigits || point > static_cast<int>(d.size())) tooManyDigits(__LINE__);
    std::string text;
    if (point <= 0) text = "0." + std::string(static_cast<size_t>(-point), '0') + d;
    else text = d.substr(0, static_cast<size_t>(point)) + "." + d.substr(static_cast<size_t>(point));
    while (text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text.empty() ? "0" : text;
}

} // namespace

TPictureNumeric::TPictureNumeric() : TPicture("9#") {}

void TPictureNumeric::ParseFunction(char letter, int) {
    switch (letter) {
    case 'X': m_xFlag = true; break;
    case '(': m_openFlag = true; break;
    case ')': m_closeFlag = true; break;
    case 'C': m_cFlag = true; break;
    case '<': m_leftFlag = true; break;
    default: break;
    }
}

void TPictureNumeric::Parse() {
    m_xFlag = m_openFlag = m_closeFlag = m_cFlag = m_leftFlag = false;
    TPicture::Parse();
    if (m_length == 0) {
        tString t;
        const double* v = static_cast<const double*>(m_value);
        if (v && std::isfinite(*v)) {
            char text[kMaxDigits + 1];
            const int n = cSnprintf(text, sizeof text, "%.*f", m_decimals, *v);
            if (n < 0 || n > kMaxDigits)
                ThrowAssert("tpicturenumeric", __LINE__, "Number of digits is greater than 50", 1);
            int len = n;
            if (std::strchr(text, '.')) {
                while (len > 0 && text[len - 1] == '0') --len;
                if (len > 0 && text[len - 1] == '.') --len;
            }
            for (int i = 0; i < len; ++i) t += text[i] == '.' ? '.' : '9';
        } else {
            t = "99999999999999";
        }
        SetTemplate(t);
    }
    const char* dot = std::strchr(m_template.c_str(), '.');
    m_point = dot ? static_cast<int>(dot - m_template.c_str()) : m_length;
}

void TPictureNumeric::CreateCells(int n) {
    for (int i = 0; i < n; ++i) m_cells.Add(new TMaskNumeric);
}

void TPictureNumeric::Build() {
    TPicture::Build();
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        if (i > m_point && c->tmpl == '.') c->editable = true; // a second point is a digit cell
        if (i > m_point) c->fill = m_zFlag ? ' ' : '0';
        static_cast<TMaskNumeric*>(c)->point = m_point;
    }
    RelinkNeighbours();
    TMask* first = FirstEditable();
    m_firstEditable = first ? first->index : -1;
    m_decimals = m_point < m_length ? m_length - m_point - 1 : 0;
}

TMask* TPictureNumeric::EditableAtOrBefore(int i) const {
    if (i >= m_length) i = m_length - 1;
    if (i < 0) return nullptr;
    TMask* c = m_cells[i];
    return c->editable ? c : c->prev;
}

bool TPictureNumeric::IsOverflow(double magnitude) const {
    int cells = 0;
    for (int i = 0; i < m_point && i < m_length; ++i)
        if (m_cells[i]->editable) ++cells;
    double limit = std::pow(10.0, cells);
    if (m_negative) limit /= 10;
    return magnitude >= limit;
}

bool TPictureNumeric::FirstDigitFilled() const {
    if (m_firstEditable < 0 || m_firstEditable >= m_length) return false;
    TMask* c = m_cells[m_firstEditable];
    if (m_negative) c = c->next;
    return c && !c->IsBlank();
}

void TPictureNumeric::LoadValue() {
    ResetCells();
    m_overflow = false;
    m_negative = false;
    m_empty = true;
    m_loaded = 0;
    if (!m_value) return;
    double v = 0;
    std::memcpy(&v, m_value, sizeof v);
    m_loaded = v;
    if (!std::isfinite(v)) {
        m_overflow = true;
        return;
    }
    // The sign is kept in the picture; the caller's value stays as it is.
    m_negative = v < 0;
    if (m_negative) v = -v;
    if (IsOverflow(v)) {
        m_overflow = true;
        return;
    }
    v = roundNumber(v);

    const std::string text = numberText(v, m_decimals);
    const size_t dot = text.find('.');
    const std::string intDigits = text.substr(0, dot);
    const std::string decDigits = dot == std::string::npos ? std::string() : text.substr(dot + 1);

    int room = 0;
    for (int i = 0; i < m_point && i < m_length; ++i)
        if (m_cells[i]->editable) ++room;
    if (m_negative && room > 0) --room;
    if (intDigits != "0" && static_cast<int>(intDigits.size()) > room) {
        // Rounding carried the number past the integer cells (999.996 in 999.99).
        m_overflow = true;
        return;
    }
    if (TMask* last = m_point > 0 ? EditableAtOrBefore(m_point - 1) : nullptr) {
        if (intDigits != "0" || room > 0) {
            for (char c : intDigits) {
                int p = last->index;
                last->InsertChar(c, p);
                last->entered = false;
            }
        }
    }
    for (int i = 0; i < m_length; ++i) m_cells[i]->entered = false;
    TMask* cell = nullptr;
    if (m_point + 1 < m_length) {
        cell = m_cells[m_point + 1];
        if (!cell->editable) cell = cell->next;
    }
    for (char c : decDigits) {
        if (!cell) break;
        cell->ch = c;
        cell = cell->next;
    }
    m_empty = false;
}

bool TPictureNumeric::DigitText(char* out, int size) const {
    // A blank decimal place before a digit shows as 0 and reads as 0 ("5,07" is not 5,7).
    int lastDecimal = m_point;
    for (int i = m_point + 1; i < m_length; ++i)
        if (m_cells[i]->editable && !m_cells[i]->IsBlank()) lastDecimal = i;
    int n = 0;
    for (int i = 0; i < m_length; ++i) {
        if (i == m_point) {
            if (n >= kMaxDigits || n >= size - 1) return false;
            out[n++] = '.';
        }
        TMask* c = m_cells[i];
        if (!c->editable) continue;
        const char digit = c->IsBlank() ? (i > m_point && i < lastDecimal ? '0' : 0) : c->ch;
        if (!digit) continue;
        if (n >= kMaxDigits || n >= size - 1) return false;
        out[n++] = digit;
    }
    out[n] = 0;
    return true;
}

void TPictureNumeric::GetValue(void* out, int size) {
    double r = 0;
    if (m_overflow) {
        r = m_loaded; // nothing was typed over the value that did not fit
    } else if (!m_empty) {
        char text[kMaxDigits + 1];
        if (!DigitText(text, sizeof text)) tooManyDigits(__LINE__);
        r = parseNumber(text);
        if (m_negative && r != 0) r = -r;  // no negative zero
    }
    if (out && size >= static_cast<int>(sizeof r)) std::memcpy(out, &r, sizeof r);
}

void TPictureNumeric::ClearNumber() {
    Clear();
    m_empty = true;
    m_overflow = false;
}

void TPictureNumeric::Empty() {
    // A number typed over a negative one is the number typed: the old sign goes with the digits.
    ClearNumber();
    m_negative = false;
}

char TPictureNumeric::GroupKey() const {
    bool group = false;
    for (int i = 0; i < m_point && i < m_length; ++i) group |= !m_cells[i]->editable && m_cells[i]->tmpl == ',';
    if (!group) return 0;
    if (!HasFunction('E')) return ',';
    // As ApplyFunction shows it: mode 0 swaps the separators, mode 2 shows a blank, others keep them.
    return m_decimalMode == 0 ? '.' : m_decimalMode == 2 ? 0 : ',';
}

bool TPictureNumeric::Accepts(char key, int pos) const {
    (void)pos;  // every position of a number takes its keys (the cursor moves to the digits)
    if (isDigit(key) || key == '-') return true;
    if (key != 0 && key == GroupKey()) return true;
    return (key == ',' || key == '.') && m_point < m_length;
}

void TPictureNumeric::Normalize() {
    std::string digits;
    bool leading = true;
    for (int i = 0; i < m_point && i < m_length; ++i) {
        TMask* c = m_cells[i];
        if (!c->editable || c->IsBlank()) continue;
        if (leading && c->ch == '0' && !m_nFlag && !m_zFlag) continue;
        leading = false;
        digits += c->ch;
    }
    for (int i = 0; i < m_point && i < m_length; ++i) {
        TMask* c = m_cells[i];
        if (c->editable) c->ch = ' ';
    }
    if (m_zFlag && digits.empty()) {
        bool significant = false;
        for (int i = m_point + 1; i < m_length; ++i) {
            TMask* c = m_cells[i];
            if (c->editable && isDigit(c->ch) && c->ch > '0') significant = true;
        }
        if (!significant)
            for (int i = m_point + 1; i < m_length; ++i)
                if (m_cells[i]->editable) m_cells[i]->ch = ' ';
    }
    TMask* c = m_point > 0 ? EditableAtOrBefore(m_point - 1) : nullptr;
    for (size_t j = digits.size(); j > 0 && c; --j, c = c->prev) c->ch = digits[j - 1];
    if (!m_zFlag && m_point > 0 && m_point - 1 < m_length) {
        TMask* before = m_cells[m_point - 1];
        if (before->editable && before->IsBlank()) before->ch = '0';
    }
}

void TPictureNumeric::InsertChar(char key, int& pos) {
    // A key the number does not take changes nothing: an overflowed number keeps its value.
    if (!Accepts(key, pos)) return;
    const int asked = pos;
    m_overflow = false;
    if (m_leftFlag) pos = m_length - 1;
    if (pos >= m_length) {
        if (m_point == m_length && pos == m_length) pos = m_length - 1;
        else return;
    }
    if (pos < 0) return;
    if (key == ',' || key == '.') {
        if (m_point < m_length) {
            Normalize();
            pos = m_point + 1;
            if (m_zFlag && m_point > 0) {
                TMask* before = m_cells[m_point - 1];
                if (before->editable && before->IsBlank()) before->ch = '0';
            }
        }
        return;
    }
    if (key == '-') {
        m_negative = !m_negative;
        ClearNumber();
        GetHomePos(pos);
        return;
    }
    if (!isDigit(key)) return;
    if (m_firstEditable < 0 || m_firstEditable >= m_length)
        ThrowAssert("tpicturenumeric", __LINE__, "invalid first editable cell");
    const int first = m_firstEditable + (m_negative ? 1 : 0);
    if (pos < first) pos = first;
    if (pos >= m_length) return;

    const bool hasPoint = m_point < m_length;
    const bool atPoint = hasPoint ? pos == m_point : pos == m_length - 1;
    if (atPoint || m_leftFlag) {
        TMask* target = m_leftFlag ? EditableAtOrBefore(pos) : EditableAtOrBefore(hasPoint ? m_point - 1 : m_length - 1);
        if (!target) return;
        if (FirstDigitFilled() && !target->IsBlank()) {
            // The integer cells are full: the digit is refused and the cursor stays. (Sending the
            // cursor to the end, as a full field, would move the focus on with the digit lost and
            // type the keys that follow into the next field.)
            pos = asked;
            return;
        }
        // Leading zeros take no room: a loaded 0 gives way to the first digit typed.
        if (!m_nFlag)
            for (int i = 0; i < m_point && i < m_length; ++i) {
                TMask* c = m_cells[i];
                if (!c->editable || c->IsBlank()) continue;
                if (c->ch != '0') break;
                c->ch = ' ';
            }
        int p = target->index;
        target->InsertChar(key, p);
        pos = p;
    } else {
        m_cells[pos]->PutChar(key, pos, false);
    }
    if (m_zFlag)
        for (int i = std::max(pos, m_point + 1); i < m_length; ++i) {
            TMask* c = m_cells[i];
            if (c->editable && c->IsBlank()) c->ch = '0';
        }
    m_empty = false;
}

void TPictureNumeric::PutChar(char key, int& pos) {
    // Overwrite mode keeps the calculator's entry where overwriting cell by cell would not give the
    // number typed: the sign and the point act as in insert mode, and a digit typed at the entry
    // position (the point, or the end of a template without one), into an emptied number or with
    // '<' enters from the right. Elsewhere a digit overwrites its cell and makes a number of its
    // own, also over '*' or after '-'.
    if (m_overflow && isDigit(key)) ClearNumber();
    const int entry = m_point < m_length ? m_point : m_length;
    if (!isDigit(key) || m_leftFlag || m_empty || pos == entry) {
        InsertChar(key, pos);
        return;
    }
    if (pos < 0 || pos >= m_length) return;
    TPicture::PutChar(key, pos);
    for (int i = 0; i < m_length; ++i)
        if (m_cells[i]->editable && !m_cells[i]->IsBlank()) m_empty = false;
}

void TPictureNumeric::DeleteChar(int& pos) {
    TPicture::DeleteChar(pos);
    if (pos == 0) m_negative = false;
}

void TPictureNumeric::GetHomePos(int& out) {
    int i;
    if (m_point == 0) i = 1;
    else if (m_point < m_length) i = m_point - 1;
    else i = m_length - 1;
    if (i < 0 || i >= m_length) {
        out = m_length > 0 ? m_length - 1 : 0;
        return;
    }
    TMask* c = m_cells[i];
    if (c->editable) out = i;
    else if (c->prev) out = c->prev->index;
    else out = m_length - 1;
}

void TPictureNumeric::ApplyFunction(char letter, char* buffer) {
    if (letter != 'E') return;
    m_eApplied = true;
    if (m_decimalMode != 0 && m_decimalMode != 2) return;
    for (char* p = buffer; *p; ++p) {
        if (*p == ',') *p = m_decimalMode == 0 ? '.' : ' ';
        else if (*p == '.') *p = ',';
    }
}

void TPictureNumeric::BuildDisplay(char* buffer, int size, bool sign) {
    if (!buffer || size <= 0) return;
    const int n = std::min(m_length, size - 1);
    if (m_overflow) {
        for (int i = 0; i < n; ++i) buffer[i] = m_cells[i]->editable ? '*' : m_cells[i]->tmpl;
        buffer[n] = 0;
        for (int i = 0; i < m_length; ++i)
            if (m_cells[i]->editable) m_cells[i]->ch = ' ';
        ApplyFunctions(buffer);
        return;
    }
    for (int i = 0; i < n; ++i) {
        TMask* c = m_cells[i];
        buffer[i] = c->editable ? c->GetChar() : c->tmpl;
    }
    buffer[n] = 0;
    int start = 0;
    if (sign && m_negative && n > 0) {
        buffer[0] = '-';
        start = 1;
    }
    // Integer part: only the digits and the separators between them show.
    const int intEnd = std::min(m_point, n);
    int firstDigit = intEnd;
    for (int i = start; i < intEnd; ++i)
        if (m_cells[i]->editable && !m_cells[i]->IsBlank()) {
            firstDigit = i;
            break;
        }
    for (int i = start; i < firstDigit; ++i) {
        TMask* c = m_cells[i];
        if ((c->editable && c->IsBlank()) || c->tmpl == ',') buffer[i] = ' ';
    }
    // Decimal part.
    bool intDigit = false, decDigit = false;
    for (int i = 0; i < m_length; ++i) {
        TMask* c = m_cells[i];
        if (!c->editable || c->IsBlank()) continue;
        if (i < m_point) intDigit = true;
        else decDigit = true;
    }
    for (int i = m_point + 1; i < n; ++i) {
        TMask* c = m_cells[i];
        if (c->editable && c->IsBlank()) buffer[i] = (m_zFlag && !intDigit && !decDigit) ? ' ' : '0';
    }
    if (decDigit && !intDigit && m_point < m_length && m_point - 1 >= start && m_point - 1 < n) buffer[m_point - 1] = '0';
    ApplyFunctions(buffer);
}

void TPictureNumeric::GetDisplayText(char* buffer, int size) {
    // A '-' typed without digits is a sign waiting for them: the field left so holds 0.
    BuildDisplay(buffer, size, !m_empty);
}

void TPictureNumeric::GetEditText(char* buffer, int size) {
    if (!m_overflow) {
        Normalize();
        // A zero loses its sign, but not one typed for digits still to come: the '-' alone, or with
        // the zeros typed so far ("-0,5" passes through "-0"). The edit text is taken after every
        // key, and the sign would otherwise be gone before the digits came.
        if (m_negative && !m_empty && LastEnteredCell() < 0) {
            char text[kMaxDigits + 1];
            if (DigitText(text, sizeof text) && parseNumber(text) == 0) m_negative = false;
        }
    }
    BuildDisplay(buffer, size, true);
    if (m_overflow || !buffer || size <= 0) return;
    int len = static_cast<int>(std::strlen(buffer));
    auto append = [&](const char* s) {
        for (; *s && len < size - 1; ++s) buffer[len++] = *s;
        buffer[len] = 0;
    };
    auto floating = [&](char sign) {
        int f = 0;
        while (f < len && buffer[f] == ' ') ++f;
        if (f > 0) buffer[f - 1] = sign;
    };
    if (!m_negative) {
        if (m_cFlag) append(" CR");
        return;
    }
    if (len > 0 && buffer[0] == '-') buffer[0] = ' ';
    if (m_openFlag) {
        if (len > 0) buffer[0] = '(';
        append(")");
    } else if (m_closeFlag) {
        floating('(');
        append(")");
    } else if (!m_xFlag) {
        floating('-');
    } else {
        append(" DB");
    }
}

// ---- editing as the edit field edits ----

std::vector<TMask*> TPictureNumeric::IntegerCells() const {
    std::vector<TMask*> out;
    for (int i = 0; i < m_point && i < m_length; ++i)
        if (m_cells[i]->editable) out.push_back(m_cells[i]);
    return out;
}

std::vector<TMask*> TPictureNumeric::DecimalCells() const {
    std::vector<TMask*> out;
    for (int i = m_point + 1; i < m_length; ++i)
        if (m_cells[i]->editable) out.push_back(m_cells[i]);
    return out;
}

void TPictureNumeric::DropLeadingZeros(std::vector<Digit>& digits, int& k) const {
    if (m_nFlag) return;
    size_t zeros = 0;
    bool typedZero = false;
    while (zeros < digits.size() && digits[zeros].ch == '0') typedZero |= digits[zeros++].entered;
    // A zero typed alone stays: it holds the sign typed before it ("-0,5").
    if (zeros == digits.size() && typedZero) --zeros;
    digits.erase(digits.begin(), digits.begin() + long(zeros));
    k = std::max(0, k - int(zeros));
}

std::vector<TPictureNumeric::Digit> TPictureNumeric::IntegerDigits(int p, int* before) const {
    std::vector<Digit> digits;
    int k = 0;
    for (TMask* c : IntegerCells()) {
        if (c->IsBlank() || !isDigit(c->ch)) continue;
        digits.push_back({c->ch, c->entered});
        if (c->index < p) ++k;
    }
    DropLeadingZeros(digits, k);
    if (before) *before = k;
    return digits;
}

void TPictureNumeric::WriteIntegerDigits(const std::vector<Digit>& digits) {
    const std::vector<TMask*> cells = IntegerCells();
    const size_t first = cells.size() - std::min(cells.size(), digits.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        TMask* c = cells[i];
        if (i < first) {
            c->ch = ' ';
            c->entered = false;
        } else {
            c->ch = digits[i - first].ch;
            c->entered = digits[i - first].entered;
        }
    }
}

int TPictureNumeric::IntegerCursor(int k, int n) const {
    if (k >= n) return m_point;
    const std::vector<TMask*> cells = IntegerCells();
    const int at = int(cells.size()) - n + k;
    return at >= 0 && at < int(cells.size()) ? cells[size_t(at)]->index : m_point;
}

int TPictureNumeric::IntegerRoom() const { return int(IntegerCells().size()) - (m_negative ? 1 : 0); }

void TPictureNumeric::RemoveDecimal(int j) {
    const std::vector<TMask*> cells = DecimalCells();
    if (j < 0 || j >= int(cells.size())) return;
    for (size_t i = size_t(j); i + 1 < cells.size(); ++i) {
        cells[i]->ch = cells[i + 1]->ch;
        cells[i]->entered = cells[i + 1]->entered;
    }
    cells.back()->ch = ' ';
    cells.back()->entered = false;
}

int TPictureNumeric::SignPosition() {
    if (!m_negative || m_overflow) return -1;
    std::vector<char> text(size_t(m_length) + 8, 0);
    GetEditText(text.data(), int(text.size()));
    if (!m_negative) return -1;  // the edit text drops the sign of a zero nobody typed
    for (int i = 0; i < m_length && text[size_t(i)]; ++i)
        if (text[size_t(i)] == '-' || text[size_t(i)] == '(') return i;
    return m_length;
}

TPicture::State TPictureNumeric::SaveState() const {
    State s = TPicture::SaveState();
    s.flags[0] = m_negative;
    s.flags[1] = m_empty;
    s.flags[2] = m_overflow;
    s.flags[3] = m_runNegative;
    return s;
}

void TPictureNumeric::RestoreState(const State& s) {
    TPicture::RestoreState(s);
    m_negative = s.flags[0];
    m_empty = s.flags[1];
    m_overflow = s.flags[2];
    m_runNegative = s.flags[3];
}

bool TPictureNumeric::TypeOver(char key, int start, int end, int& pos, bool insert) {
    // The selection goes as Delete takes it (the whole number, or the selected digits) and the keys
    // take its place: typing over a selection and typing after erasing it give the same number.
    if (!Accepts(key, pos)) return false;
    EraseRange(start, end, pos);
    return TypeAt(key, pos, insert);
}

bool TPictureNumeric::TypeAt(char key, int& pos, bool insert) {
    // The keys that replace a selection are inserted in either typing mode.
    const bool run = pos >= 0 && pos == m_runPos;
    const bool wasNegative = m_negative;
    // A digit refused changes nothing: the sign, and the replacement going on.
    auto refuse = [&] {
        m_negative = wasNegative;
        if (run) m_runPos = pos;
        return false;
    };
    m_runPos = -1;
    if (!Accepts(key, pos)) return refuse();
    if (key == GroupKey()) {
        // The thousands separator as the field shows it: typed as a person reads the amount, it
        // is no decimal key (the digits after it would fill the decimals and the field).
        if (run) m_runPos = pos;
        return true;
    }
    if (run && m_runNegative && isDigit(key)) m_negative = true;
    if (!isDigit(key)) {
        // Where the cursor stands does not matter to them, also in the decorations after the text.
        pos = std::clamp(pos, 0, std::max(m_length - 1, 0));
        InsertChar(key, pos);
        return true;
    }
    if (m_leftFlag) {
        // Every digit enters at the end; one the cells cannot hold changes nothing.
        std::string before;
        for (int i = 0; i < m_length; ++i) before += m_cells[i]->ch;
        const bool wasOverflow = m_overflow, wasEmpty = m_empty;
        InsertChar(key, pos);
        std::string after;
        for (int i = 0; i < m_length; ++i) after += m_cells[i]->ch;
        return after != before || wasOverflow || wasEmpty;
    }
    if (m_overflow) ClearNumber();  // a digit over '*' makes a number of its own
    if (m_firstEditable < 0) ThrowAssert("tpicturenumeric", __LINE__, "invalid first editable cell");
    pos = std::max(pos, 0);
    const bool hasPoint = m_point < m_length;
    if (hasPoint && pos > m_point) {
        // The decimal places fill from the cursor on.
        const std::vector<TMask*> cells = DecimalCells();
        int j = 0;
        while (j < int(cells.size()) && cells[size_t(j)]->index < pos) ++j;
        if (j >= int(cells.size())) return refuse();
        if (run) {
            // In the place of decimals taken out: the ones after them move on, none is lost.
            if (!cells.back()->IsBlank()) return refuse();
            for (size_t i = cells.size() - 1; i > size_t(j); --i) {
                cells[i]->ch = cells[i - 1]->ch;
                cells[i]->entered = cells[i - 1]->entered;
            }
        }
        cells[size_t(j)]->ch = key;
        cells[size_t(j)]->entered = true;
        pos = j + 1 < int(cells.size()) ? cells[size_t(j) + 1]->index : m_length;
    } else {
        int k = 0;
        std::vector<Digit> digits = m_empty ? std::vector<Digit>{} : IntegerDigits(pos, &k);
        if (!insert && !run && k < int(digits.size())) {
            digits[size_t(k)] = {key, true};
        } else {
            if (int(digits.size()) >= IntegerRoom()) return refuse();
            digits.insert(digits.begin() + k, Digit{key, true});
        }
        ++k;
        DropLeadingZeros(digits, k);
        WriteIntegerDigits(digits);
        pos = IntegerCursor(k, int(digits.size()));
    }
    if (m_zFlag)
        for (TMask* c : DecimalCells())
            if (c->IsBlank()) c->ch = '0';
    m_empty = false;
    if (run) m_runPos = pos;
    return true;
}

void TPictureNumeric::EraseRange(int start, int end, int& pos) {
    m_runPos = -1;
    start = std::max(start, 0);
    if (start >= end) {
        pos = start;
        return;
    }
    if (CoversAll(start, end) || m_leftFlag || m_overflow || m_empty) {
        // The whole value (or one entered from the right, or too large to show) goes at once: what
        // is typed next is a new number.
        Empty();
        GetHomePos(pos);
        m_runPos = pos;
        m_runNegative = false;
        return;
    }
    const int sign = SignPosition();
    std::vector<Digit> digits;
    int k = 0;
    for (TMask* c : IntegerCells()) {
        if (c->IsBlank() || !isDigit(c->ch) || (c->index >= start && c->index < end)) continue;
        digits.push_back({c->ch, c->entered});
        if (c->index < start) ++k;
    }
    DropLeadingZeros(digits, k);
    std::vector<Digit> decimals;
    const std::vector<TMask*> decimalCells = DecimalCells();
    int j = 0;
    for (TMask* c : decimalCells) {
        if (c->index < start) ++j;
        if (c->index >= start && c->index < end) continue;
        decimals.push_back({c->ch, c->entered});
    }
    bool anyDigit = !digits.empty();
    for (const Digit& d : decimals) anyDigit |= isDigit(d.ch);
    if (!anyDigit) {
        Empty();
        GetHomePos(pos);
        m_runPos = pos;
        m_runNegative = false;
        return;
    }
    if (sign >= 0 && (sign >= m_length ? end > m_length : sign >= start && sign < end)) m_negative = false;
    WriteIntegerDigits(digits);
    for (size_t i = 0; i < decimalCells.size(); ++i) {
        decimalCells[i]->ch = i < decimals.size() ? decimals[i].ch : ' ';
        decimalCells[i]->entered = i < decimals.size() && decimals[i].entered;
    }
    if (start > m_point && m_point < m_length)
        pos = j < int(decimalCells.size()) ? decimalCells[size_t(j)]->index : m_length;
    else
        pos = IntegerCursor(k, int(digits.size()));
    // The keys typed next take the selection's place as keys typed over it do, under the sign
    // the number kept (the edit text drops the sign of the zero the erasing may leave).
    m_runPos = pos;
    m_runNegative = m_negative;
}

void TPictureNumeric::EraseAt(bool backspace, int& pos) {
    m_runPos = -1;
    if (m_leftFlag || m_overflow || m_empty) {
        if (m_empty && m_negative && !m_leftFlag) {
            // A '-' waiting for its digits is all there is to erase.
            m_negative = false;
            GetHomePos(pos);
            return;
        }
        TPicture::EraseAt(backspace, pos);
        return;
    }
    pos = std::max(pos, 0);
    const bool hasPoint = m_point < m_length;
    const int sign = SignPosition();
    // The decorations after the text (" DB", ")") are the sign.
    if (pos > m_length || (!backspace && pos >= m_length)) {
        if (sign >= m_length) m_negative = false;
        return;
    }
    if (hasPoint && (backspace ? pos > m_point + 1 : pos > m_point)) {
        const std::vector<TMask*> cells = DecimalCells();
        int j = 0;
        while (j < int(cells.size()) && cells[size_t(j)]->index < pos) ++j;
        if (backspace) {
            if (j < 1) return;
            RemoveDecimal(j - 1);
            pos = cells[size_t(j) - 1]->index;
        } else {
            RemoveDecimal(j);
        }
        return;
    }
    // The integer part; the point itself is no digit: BackSpace just after it takes the last
    // integer digit, Delete just before it the first decimal.
    int k = 0;
    std::vector<Digit> digits = IntegerDigits(std::min(pos, m_point), &k);
    if (backspace) {
        if (k == 0) {
            if (sign >= 0 && sign < pos) m_negative = false;
            return;
        }
        digits.erase(digits.begin() + (k - 1));
        --k;
    } else {
        if (sign >= 0 && sign < m_length && pos <= sign) {
            m_negative = false;
            return;
        }
        if (k >= int(digits.size())) {
            if (hasPoint) RemoveDecimal(0);
            return;
        }
        digits.erase(digits.begin() + k);
    }
    DropLeadingZeros(digits, k);
    WriteIntegerDigits(digits);
    pos = IntegerCursor(k, int(digits.size()));
}
