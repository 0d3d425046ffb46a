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

tString fromQString(const QString& text, int codePage) {
    const int page = pageOf(codePage);
    if (text.isEmpty()) return tString();
    if (page == 2) {
        const QByteArray utf8 = text.toUtf8();
        tString out;
        out.Append(utf8.constData(), static_cast<int>(utf8.size()));
        return out;
    }
    const tCodePageTable& table = tableOf(page);
    std::vector<char> bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    const QChar* s = text.constData();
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
    tString out;
    out.Append(bytes.data(), static_cast<int>(bytes.size()));
    return out;
}

QString trText(const char* portuguese) { return QCoreApplication::translate("QObject", portuguese); }

std::string brandedText(const char* portuguese) { return applyBrandNames(trText(portuguese).toUtf8().toStdString()); }
