#include "lib_base/qtext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <array>
#include <cstring>
#include <vector>

#include "lib_base/appseam.h"
#include "lib_base/localefunc.h"
#include "lib_base/stringz.h"

namespace {

// The Unicode character of every byte of a single-byte code page, and the way back.
struct tCodePageTable {
    std::array<char16_t, 256> toUnicode{};
    std::vector<unsigned char> fromUnicode; // indexed by UTF-16 unit; 0 = no byte (except U+0000)

    explicit tCodePageTable(int page) : fromUnicode(65536, 0) {
        for (int b = 0; b < 256; ++b) {
            char16_t u = static_cast<char16_t>(b);
            if (b >= 0x80) {
                // The code page's holes (five bytes of cp1252) are expected here: no WARN line.
                tString utf8;
                if (codePageByteToUtf8(page, static_cast<unsigned char>(b), utf8)) {
                    const QString s = QString::fromUtf8(utf8.c_str(), utf8.Length());
                    if (s.size() == 1) u = s.at(0).unicode();
                }
            }
            toUnicode[b] = u;
        }
        for (int b = 255; b >= 0; --b) fromUnicode[toUnicode[b]] = static_cast<unsigned char>(b);
    }
};

const tCodePageTable& tableOf(int page) {
    if (page == 1) {
        static const tCodePageTable cyrillic(1);
        return cyrillic;
    }
    static const tCodePageTable western(0);
    return western;
}

int pageOf(int codePage) {
    return codePage == kThreadCodePage ? threadCodePage() : codePage;
}

} // namespace

QString toQString(const char* text, int length, int codePage) {
    if (!text) return QString();
    if (length < 0) length = static_cast<int>(std::strlen(text));
    const int page = pageOf(codePage);
    if (page == 2) return QString::fromUtf8(text, length);
    const tCodePageTable& table = tableOf(page);
    QString out(length, Qt::Uninitialized);
    QChar* d = out.data();
    for (int i = 0; i < length; ++i) d[i] = QChar(table.toUnicode[static_cast<unsigned char>(text[i])]);
    return out;
}

QString toQString(const tString& text, int codePage) {
    return toQString(text.c_str(), text.Length(), codePage);
}

QByteArray bytesOfQString(QStringView text, int codePage) {
    const int page = pageOf(codePage);
    if (text.isEmpty()) return QByteArray();
    if (page == 2) return text.toUtf8();
    const tCodePageTable& table = tableOf(page);
    QByteArray bytes;
    bytes.reserve(text.size());
    const QChar* s = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            bytes.push_back('?');
            ++i;
            continue;
        }
        const unsigned char b = table.fromUnicode[u];
        bytes.push_back(b != 0 || u == 0 ? static_cast<char>(b) : '?');
    }
    return bytes;
}

tString fromQString(const QString& text, int codePage) {
    if (text.isEmpty()) return tString();
    const QByteArray bytes = bytesOfQString(text, codePage);
    tString out;
    out.Append(bytes.constData(), static_cast<int>(bytes.size()));
    return out;
}

int maxBytesPerUnit(int codePage) { return pageOf(codePage) == 2 ? 3 : 1; }

qsizetype prefixWithinBytes(QStringView text, qsizetype maxBytes, bool crlf, int codePage) {
    const bool utf8 = pageOf(codePage) == 2;
    const QChar* s = text.data();
    const qsizetype n = text.size();
    qsizetype used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode());
        // a pair is one '?' in a single-byte page and four bytes in UTF-8; a lone surrogate is
        // written as the replacement character
        const int bytes = !utf8 ? 1 : pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        const int line = crlf && u == u'\n' ? 1 : 0;
        if (used + bytes + line > maxBytes) return i;
        used += bytes + line;
        if (pair) ++i;
    }
    return n;
}

QString trText(const char* portuguese) { return QCoreApplication::translate("QObject", portuguese); }

std::string brandedText(const char* portuguese) { return applyBrandNames(trText(portuguese).toUtf8().toStdString()); }
