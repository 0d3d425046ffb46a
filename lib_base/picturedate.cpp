// Date pictures: day, month and year fields placed by the date format.
#include "lib_base/appseam.h"
#include "lib_base/cformat.h"
#include "lib_base/datefunc.h"
#include "lib_base/memory.h"
#include "lib_base/picture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool dateBaseFlag() { return programLanguage() == 2; }

int fieldWidth(int first, int last) { return first < 0 ? 0 : last - first + 1; }

// Writes text right-aligned into positions first..last of out (length n), clipped to both.
void placeField(char* out, int n, int first, int last, const char* text) {
    if (first < 0) return;
    int k = static_cast<int>(std::strlen(text));
    for (int i = last; i >= first && k > 0; --i) {
        --k;
        if (i < n) out[i] = text[k];
    }
    for (int i = last - static_cast<int>(std::strlen(text)); i >= first; --i)
        if (i < n) out[i] = ' ';
}

} // namespace

TPictureDate::TPictureDate() : TPicture("9"), m_format("mm/dd/yy") {}

void TPictureDate::SetDateFormat(const char* format) {
    if (format && *format) m_format = format;
}

void TPictureDate::ParseFunction(char letter, int) {
    if (letter == 'E') m_eFlag = true;
}

void TPictureDate::ApplyFunction(char, char*) {}

void TPictureDate::CreateCells(int n) {
    for (int i = 0; i < n; ++i) m_cells.Add(new TMaskDate);
}

void TPictureDate::Parse() {
    m_eFlag = false;
    TPicture::Parse();

    // f: the format with the field letters upper-cased; other characters as written.
    std::string f = m_format.c_str();
    for (char& c : f)
        if (c == 'd' || c == 'm' || c == 'y') c = static_cast<char>(c - 'a' + 'A');
    int years = 0;
    for (char c : f) years += c == 'Y';
    if (years > 2) {
        m_fourDigit = true;
    } else if (m_fourDigit && years > 0) {
        const size_t at = f.find('Y');
        size_t end = at;
        while (end < f.size() && f[end] == 'Y') ++end;
        f.replace(at, end - at, "YYYY");
    }
    m_dayFirst = m_dayLast = m_monthFirst = m_monthLast = m_yearFirst = m_yearLast = -1;
    m_separator = '/';
    for (int i = 0; i < static_cast<int>(f.size()); ++i) {
        int* first;
        int* last;
        switch (f[static_cast<size_t>(i)]) {
        case 'D': first = &m_dayFirst, last = &m_dayLast; break;
        case 'M': first = &m_monthFirst, last = &m_monthLast; break;
        case 'Y': first = &m_yearFirst, last = &m_yearLast; break;
        default: m_separator = f[static_cast<size_t>(i)]; continue;
        }
        if (*first < 0) *first = i;
        *last = i;
    }
    if (m_eFlag && m_monthFirst >= 0 && m_dayFirst >= 0 && m_monthFirst < m_dayFirst) {
        std::swap(m_monthFirst, m_dayFirst);
        std::swap(m_monthLast, m_dayLast);
    }
    if (m_length == 0) {
        const size_t n = static_cast<size_t>(fieldWidth(m_dayFirst, m_dayLast) + fieldWidth(m_monthFirst, m_monthLast) +
                                             fieldWidth(m_yearFirst, m_yearLast) + 2);
        tString t;
        for (size_t i = 0; i < n && i < f.size(); ++i) t += f[i] == m_separator ? m_separator : '9';
        SetTemplate(t);
    }
}

int TPictureDate::ReadField(int first, int last, int maxDigits) const {
    if (first < 0) return 0;
    // The digits the part shows, an emptied cell among them left out ("2 24" is 224, as a person
    // reads it, not the 2 before the gap).
    char text[8];
    int n = 0, read = 0;
    for (int i = first; i <= last && i < m_length && read < maxDigits && n < 7; ++i, ++read) {
        TMask* c = m_cells[i];
        if (c->editable && c->ch >= '0' && c->ch <= '9') text[n++] = c->ch;
    }
    text[n] = 0;
    return std::atoi(text);
}

void TPictureDate::WriteField(int first, int last, const char* digits) {
    if (first < 0) return;
    const int n = static_cast<int>(std::strlen(digits));
    const int width = last - first + 1;
    const char* from = digits + (n > width ? n - width : 0);
    for (int i = first; i <= last && i < m_length && *from; ++i, ++from) {
        TMask* c = m_cells[i];
        if (c->editable) c->Set(*from);
        c->entered = false;
    }
}

void TPictureDate::LoadValue() {
    Clear();
    m_loadedYear = 0;
    if (!m_value) return;
    double serial = 0;
    std::memcpy(&serial, m_value, sizeof serial);
    int y = 0, m = 0, d = 0;
    decodeDate(serial, y, m, d, dateBaseFlag());
    if (!y || !m || !d) return;
    m_loadedYear = y;
    char text[16];
    if (m_fourDigit) cSnprintf(text, sizeof text, "%04d", y);
    else cSnprintf(text, sizeof text, "%02d", y % 100);
    WriteField(m_yearFirst, m_yearLast, text);
    cSnprintf(text, sizeof text, "%02d", m);
    WriteField(m_monthFirst, m_monthLast, text);
    cSnprintf(text, sizeof text, "%02d", d);
    WriteField(m_dayFirst, m_dayLast, text);
}

void TPictureDate::GetValue(void* out, int size) {
    const int d = ReadField(m_dayFirst, m_dayLast, 2);
    const int m = ReadField(m_monthFirst, m_monthLast, 2);
    int y = ReadField(m_yearFirst, m_yearLast, 4);
    if (!m_fourDigit && m_loadedYear > 0 && y == m_loadedYear % 100 && FieldFilled(m_yearFirst, m_yearLast)) {
        // A two-digit year the user did not type is the loaded year, its century included.
        bool typed = false;
        for (int i = m_yearFirst; i <= m_yearLast && i < m_length; ++i) typed |= m_cells[i]->entered;
        if (!typed) y = m_loadedYear;
    }
    double r = 0;
    if (d || m || y) {
        r = encodeDate(y, m, d, m_pivot, dateBaseFlag());
        if (r <= 0) {
            Clear(); // an impossible date empties the field
            r = 0;
        }
    }
    if (out && size >= static_cast<int>(sizeof r)) std::memcpy(out, &r, sizeof r);
}

void TPictureDate::GetEditText(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const int d = ReadField(m_dayFirst, m_dayLast, 2);
    const int m = ReadField(m_monthFirst, m_monthLast, 2);
    int y = ReadField(m_yearFirst, m_yearLast, 4);
    AutoChar text(m_length + 1, __FILE__, __LINE__);
    GetDisplayText(text.data(), text.size());
    char day[16] = "  ", month[16] = "  ", year[16] = "  ";
    if (m_fourDigit) std::strcpy(year, "    ");
    if (d || m || y) {
        if (d) cSnprintf(day, sizeof day, "%.2d", d);
        if (m) cSnprintf(month, sizeof month, "%.2d", m);
        if (m_fourDigit) {
            if (y < 1000) {
                // A short year typed into a long field is read around the pivot year.
                int ey = 0, em = 0, ed = 0;
                if (decodeDate(encodeDate(y, 1, 1, m_pivot, dateBaseFlag()), ey, em, ed, dateBaseFlag())) y = ey;
            }
            cSnprintf(year, sizeof year, "%.4d", y);
        } else {
            cSnprintf(year, sizeof year, "%.2d", y);
        }
    }
    // Each field goes to its own positions, so a year-first format keeps its order. Only a field
    // whose cells are all filled is written again: one being typed keeps its digits where they are
    // (the day "3 " written as "03" would put the next digit over the 3) and a blank one stays blank
    // (a year read as 0 is no year to write around the pivot).
    if (FieldFilled(m_dayFirst, m_dayLast)) placeField(text.data(), m_length, m_dayFirst, m_dayLast, day);
    if (FieldFilled(m_monthFirst, m_monthLast)) placeField(text.data(), m_length, m_monthFirst, m_monthLast, month);
    if (FieldFilled(m_yearFirst, m_yearLast)) placeField(text.data(), m_length, m_yearFirst, m_yearLast, year);
    // Rewriting the text is no typing: a cell keeps its entered flag unless its digit changed.
    std::vector<std::pair<char, bool>> before;
    for (int k = 0; k < m_length; ++k) before.push_back({m_cells[k]->ch, m_cells[k]->entered});
    LoadText(text.data(), m_length);
    for (int k = 0; k < m_length; ++k)
        if (m_cells[k]->ch == before[size_t(k)].first) m_cells[k]->entered = before[size_t(k)].second;
    int i = 0;
    for (; i < m_length && i < size - 1; ++i) buffer[i] = text[i];
    buffer[i] = 0;
}

bool TPictureDate::FieldFilled(int first, int last) const {
    if (first < 0) return false;
    for (int i = first; i <= last; ++i) {
        if (i >= m_length) return false;
        TMask* c = m_cells[i];
        if (!c->editable || c->IsBlank()) return false;
    }
    return true;
}

bool TPictureDate::TypeAt(char key, int& pos, bool) {
    m_runPos = -1;
    if (!Accepts(key, pos)) return false;
    PutChar(key, pos);
    return true;
}

void TPictureDate::EraseAt(bool backspace, int& pos) {
    m_runPos = -1;
    TMask* cell = nullptr;
    if (backspace) {
        if (pos < 1 || pos > m_length) return;
        cell = m_cells[pos - 1];
        if (!cell->editable) cell = cell->prev;
    } else {
        if (pos < 0 || pos >= m_length) return;
        cell = m_cells[pos];
        if (!cell->editable) cell = cell->next;
    }
    if (!cell) return;
    cell->ch = ' ';
    cell->entered = false;
    if (backspace) pos = cell->index;
}
