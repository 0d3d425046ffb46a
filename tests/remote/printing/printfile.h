#pragma once
// Print files for the tests and benchmarks: the fixed-width fields of the printer control stream
// written the way the server writes them, and readers of what was drawn (pixels of images, pages
// of PDF files through poppler, bar codes through zbarimg and dmtxread).
#include "tests/support/childproc.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace printfile {

// A number field: zero-padded, a minus sign first when negative.
inline QByteArray num(int value, int width) {
    QByteArray digits = QByteArray::number(value < 0 ? -value : value);
    const int pad = width - int(digits.size()) - (value < 0 ? 1 : 0);
    return (value < 0 ? QByteArray("-") : QByteArray()) + QByteArray(pad > 0 ? pad : 0, '0') + digits;
}
inline QByteArray rgb(QColor c) {
    return QByteArray::number(c.red(), 16).rightJustified(2, '0').toUpper() +
           QByteArray::number(c.green(), 16).rightJustified(2, '0').toUpper() +
           QByteArray::number(c.blue(), 16).rightJustified(2, '0').toUpper();
}

inline QByteArray magic() { return "ABX0102"; }
inline QByteArray resolution(int r) { return "0001" + num(r, 4); }
inline QByteArray orientation(int o) { return "0003" + num(o, 2); }
inline QByteArray paper(int p) { return "0004" + num(p, 2); }
inline QByteArray margins(int left, int top, int right) {
    return "0030" + num(left, 4) + num(top, 4) + num(right, 4) + num(0, 4);
}

inline QByteArray font(int size, bool italic, bool bold, bool underline, int number) {
    return "0002" + num(size, 4) + (italic ? "S" : "N") + (bold ? "S" : "N") + (underline ? "S" : "N") + num(number, 2);
}
inline QByteArray text(int x, int y, QColor c, const QByteArray& t, int angle = 0, int rotation = -1) {
    if (rotation < 0) rotation = angle != 0 ? 1 : 0;
    return "0005" + num(x, 4) + num(y, 4) + rgb(c) + num(rotation, 1) + (rotation ? num(angle, 4) : QByteArray()) +
           num(int(t.size()), 4) + t;
}
inline QByteArray image(int x, int y, int w, int h, const QByteArray& name, const QByteArray& data) {
    return "0006" + num(x, 4) + num(y, 4) + num(w, 4) + num(h, 4) + num(int(name.size()), 3) + name + "D" +
           num(int(data.size()), 6) + data;
}
inline QByteArray imageRef(int x, int y, int w, int h, const QByteArray& name, char kind = 'R') {
    return "0006" + num(x, 4) + num(y, 4) + num(w, 4) + num(h, 4) + num(int(name.size()), 3) + name + kind;
}
inline QByteArray shape(int command, int x, int y, int w, int h, QColor fill, QColor line, int style, int width) {
    return num(command, 4) + num(x, 4) + num(y, 4) + num(w, 4) + num(h, 4) + rgb(fill) + rgb(line) + num(style, 1) +
           num(width, 2);
}
inline QByteArray box(int x, int y, int w, int h, QColor fill, QColor line, int style = 0, int width = 1) {
    return shape(7, x, y, w, h, fill, line, style, width);
}
inline QByteArray ellipse(int x, int y, int w, int h, QColor fill, QColor line, int style = 0, int width = 1) {
    return shape(8, x, y, w, h, fill, line, style, width);
}
inline QByteArray line(int x1, int y1, int x2, int y2, QColor c, int style, int width) {
    return "0009" + num(x1, 4) + num(y1, 4) + num(x2, 4) + num(y2, 4) + rgb(c) + num(style, 1) + num(width, 2);
}
inline QByteArray textBox(int x, int y, int w, int h, int horizontal, int vertical, QColor c, const QByteArray& t) {
    return "0015" + num(x, 4) + num(y, 4) + num(w, 4) + num(h, 4) + num(horizontal, 1) + num(vertical, 1) + rgb(c) +
           num(int(t.size()), 4) + t;
}
inline QByteArray newPage() { return "0040"; }

// A ready-made Code 128 symbol text in code set B, as the server sends it: start, data, check
// symbol and stop, each symbol value v written as the character v + 32 (values 95 to 106 as 200 to
// 211).
inline QByteArray code128B(const QByteArray& data) {
    auto put = [](int v) { return char(v <= 94 ? v + 32 : v - 95 + 200); };
    QByteArray s(1, put(104));
    int sum = 104;
    for (int i = 0; i < data.size(); ++i) {
        const int v = uchar(data[i]) - 32;
        s += put(v);
        sum += v * (i + 1);
    }
    s += put(sum % 103);
    s += put(106);
    return s;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program's standard output (bounded wait; what it writes on its error output is left aside);
// empty when it cannot run.
inline std::string output(const std::vector<std::string>& args, const std::string& scratch) {
    std::remove(scratch.c_str());
    if (childproc::wait(childproc::start(args, scratch, "", scratch + ".err"), 60000) < 0) return {};
    return readAll(scratch);
}

// The count of pixels darker than the threshold inside the rectangle.
inline int darkPixels(const QImage& image, QRect area, int threshold = 128) {
    area = area.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold) ++n;
    return n;
}

// The bounding rectangle of the pixels darker than the threshold (empty when none).
inline QRect inkBounds(const QImage& image, int threshold = 128) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < threshold) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace printfile
