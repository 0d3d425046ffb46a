#pragma once
// The value a person reads in the text an edit field shows, from the field's picture and the
// session's date settings alone, written apart from the picture engine: the tests check with it
// that what a field shows is what it sends. The value comes back written one way per type: 'C' the
// text without its trailing blanks (with the function R, without the template's literals), 'N' the
// number with two decimals, 'D' yyyy-mm-dd or "empty", 'L' "T" or "F".
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace shownvalue {

inline std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A number with two decimals in the C notation, whatever the process locale.
inline std::string number(double v) {
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, v == 0 ? 0.0 : v, std::chars_format::fixed, 2).ptr = 0;
    return buf;
}

inline std::string date(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

// `format` is the session's date format ("dd/mm/yy"); `century` widens a two-letter year to four;
// a year below 100 is read around the pivot year.
inline std::string read(char type, const std::string& picture, const std::string& shown, const std::string& format = "dd/mm/yy",
                        bool century = true, int pivot = 1950) {
    std::string functions, tmpl = picture;
    if (!picture.empty() && picture[0] == '@') {
        const size_t blank = picture.find(' ');
        functions = picture.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
        tmpl = blank == std::string::npos ? std::string() : picture.substr(blank + 1);
    }
    auto has = [&](char letter) {
        return functions.find(letter) != std::string::npos || functions.find(char(letter + 32)) != std::string::npos;
    };
    switch (type) {
    case 'C': {
        if (!has('R')) return rtrim(shown);
        std::string out;
        for (size_t i = 0; i < shown.size() && i < tmpl.size(); ++i)
            if (std::strchr("Xx#AaNn9!", tmpl[i])) out += shown[i];
        return rtrim(out);
    }
    case 'L': return shown.find_first_of("TtYySs") != std::string::npos ? "T" : "F";
    case 'N': {
        const bool negative = shown.find_first_of("-(") != std::string::npos || shown.find("DB") != std::string::npos;
        const char point = has('E') ? ',' : '.';
        std::string digits;
        for (char c : shown)
            if (c >= '0' && c <= '9') digits += c;
            else if (c == point) digits += '.';
        double v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v);
        return number(negative ? -v : v);
    }
    default: {
        // The parts' places: the format, its two-letter year four wide with the century.
        std::string f;
        for (char c : format) f += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const size_t y = f.find('y');
        if (century && y != std::string::npos && f.find("yyy") == std::string::npos) f.insert(y, "yy");
        if (has('E') && f.find('m') < f.find('d')) {
            // the day before the month
            const size_t m = f.find('m'), d = f.find('d');
            f[m] = f[m + 1] = 'd';
            f[d] = f[d + 1] = 'm';
        }
        auto part = [&](char letter) {
            std::string digits;
            for (size_t i = 0; i < f.size() && i < shown.size(); ++i)
                if (f[i] == letter && shown[i] >= '0' && shown[i] <= '9') digits += shown[i];
            return std::atoi(digits.c_str());
        };
        const int d = part('d'), m = part('m');
        int year = part('y');
        if (!d && !m && !year) return "empty";
        // The year its digits make, below 100 a short year read around the pivot year; the date
        // serials begin with 1900.
        if (year < 100) {
            const int hundred = pivot / 100 * 100;
            year = pivot <= hundred + year ? hundred + year : hundred + 100 + year;
        }
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (year < 1900 || m < 1 || m > 12 || d < 1 || d > days[m - 1] - (m == 2 && !leap ? 1 : 0)) return "empty";
        return date(year, m, d);
    }
    }
}

}  // namespace shownvalue
