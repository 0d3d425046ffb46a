#include "remote/printing/printstream.h"

#include "lib_base/appseam.h"
#include "lib_base/localefunc.h"
#include "lib_base/qtext.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "remote/app/builtinfonts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <zint.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

const char* const kCleanUp = "You have to clean up some parts of your file.";

// The module widths of the Code 128 symbols (bar first); the stop symbol has seven.
const std::array<const char*, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

std::mutex g_folderLock;
QString g_programFolder;

const char* familyOf(int number) {
    switch (number) {
    case 1: return "Arial";
    case 2: return "Arial Black";
    case 3: return "Times New Roman";
    case 4: return "FW Tessival";
    case 5: return "Andale Mono";
    default: return "Courier New";  // 0, 6, 50 and every unknown number
    }
}

QString tempFolder() {
    if (TApplicationSeam* app = appSeam()) return QString::fromStdString(app->getTempDir(false));
    return QString::fromStdString(platform::privateFolder("lumenfront"));
}

} // namespace

// Fixed-width fields read from the file's bytes; every read checks the bytes that are left.
struct ParserExt::Reader {
    const QByteArray& data;
    qsizetype& pos;

    bool number(int width, int& out) {
        if (data.size() - pos < width) return false;
        out = parseNumber(data.constData() + pos, width);
        pos += width;
        return true;
    }
    // The number a field holds without consuming it; false when the bytes run out.
    bool peek(int width, int& out) const {
        if (data.size() - pos < width) return false;
        out = parseNumber(data.constData() + pos, width);
        return true;
    }
    bool hex(int& out) {
        if (data.size() - pos < 2) return false;
        bool ok = false;
        out = QByteArray(data.constData() + pos, 2).toInt(&ok, 16);
        if (!ok) out = 0;
        pos += 2;
        return true;
    }
    bool colour(QColor& out) {
        int r = 0, g = 0, b = 0;
        if (!hex(r) || !hex(g) || !hex(b)) return false;
        out = QColor(r, g, b);
        return true;
    }
    bool flag(bool& out) {
        if (data.size() - pos < 1) return false;
        out = data[pos] == 'S' || data[pos] == 's';
        ++pos;
        return true;
    }
    bool character(char& out) {
        if (data.size() - pos < 1) return false;
        out = data[pos++];
        return true;
    }
    // A payload whose length the file gives: a negative length or one beyond the end fails.
    bool bytes(int length, QByteArray& out) {
        if (length < 0 || data.size() - pos < length) return false;
        out = data.mid(pos, length);
        pos += length;
        return true;
    }

    // Leading blanks, an optional minus sign, digits and trailing blanks; anything else reads 0.
    static int parseNumber(const char* p, int width) {
        int i = 0;
        while (i < width && p[i] == ' ') ++i;
        bool negative = false;
        if (i < width && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
        long value = 0;
        int digits = 0;
        while (i < width && p[i] >= '0' && p[i] <= '9') {
            value = value * 10 + (p[i++] - '0');
            ++digits;
        }
        while (i < width && p[i] == ' ') ++i;
        if (i != width || digits == 0) return 0;
        return int(negative ? -value : value);
    }
};

ParserExt::ParserExt(QPaintDevice* device, bool imageMode, double scale, QObject* parent)
    : QObject(parent), m_device(device), m_imageMode(imageMode), m_scale(scale) {}

ParserExt::~ParserExt() {
    if (m_painter && m_painter->isActive()) m_painter->end();
    m_painter.reset();
    for (const QString& file : std::as_const(m_tempFiles)) QFile::remove(file);
}

void ParserExt::setBarcodeProgramFolder(const QString& folder) {
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_programFolder = folder;
}

QString ParserExt::barcodeProgramFolder() {
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        if (!g_programFolder.isEmpty()) return g_programFolder;
    }
    return QCoreApplication::applicationDirPath();
}

QString ParserExt::barcodeProgramName(char brandLetter) {
    return QString::fromLatin1(brandLetter == 'B' || brandLetter == 'b' ? "printer" : "zidavazadizi");
}

bool ParserExt::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    setData(file.readAll());
    return true;
}

void ParserExt::setData(QByteArray data) {
    m_data = std::move(data);
    m_pos = 0;
}

QString ParserExt::decodeText(const QByteArray& bytes) {
    // A UTF-8 session has no single-byte meaning for bytes above 0x7F: they read as Western.
    const int page = threadCodePage() == CodePageUtf8 ? int(CodePageWestern) : threadCodePage();
    QString text = toQString(bytes.constData(), int(bytes.size()), page);
    if (text.size() != bytes.size()) {  // one character per byte, whatever the conversion made of them
        text.clear();
        for (char c : bytes) text += c == '\0' ? QString(QChar(0)) : toQString(&c, 1, page);
        if (text.size() != bytes.size()) text = QString::fromLatin1(bytes);
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (uchar(bytes[i]) == 0x80) text[i] = QChar(0x20AC);
        else if (uchar(bytes[i]) == 0xA3) text[i] = QChar(0x00A3);
    }
    return text;
}

QByteArray ParserExt::code128Modules(const QByteArray& symbols) {
    QByteArray modules;
    modules.reserve(symbols.size() * 11 + 2);
    for (char c : symbols) {
        const int code = uchar(c);
        int value = 0;
        if (code >= 33 && code <= 126) value = code - 32;
        else if (code >= 200 && code <= 211) value = code - 200 + 95;
        bool bar = true;
        for (const char* w = kCode128[size_t(value)]; *w; ++w, bar = !bar)
            modules.append(*w - '0', bar ? '1' : '0');
    }
    return modules;
}

double ParserExt::sx() const { return double(m_device->logicalDpiX()) / m_resolution; }
double ParserExt::sy() const { return double(m_device->logicalDpiY()) / m_resolution; }
int ParserExt::px(int v) const { return int(double(v) * m_device->logicalDpiX() / m_resolution); }
int ParserExt::py(int v) const { return int(double(v) * m_device->logicalDpiY() / m_resolution); }

bool ParserExt::Start() {
    m_pos = 0;
    if (!readHeader()) return false;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_device)) {
        qWarning("Failure while trying to start");
        m_painter.reset();
        return false;
    }
    m_painter->setClipping(false);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    return true;
}

bool ParserExt::readHeader() {
    if (m_data.size() < 7 || qstrnicmp(m_data.constData(), "ABX0102", 7) != 0) {
        qWarning("Invalid Magic Number");
        return false;
    }
    m_pos = 7;
    Reader in{m_data, m_pos};
    int resolution = 72, orientation = 0, paper = 2;
    int margins[4] = {0, 0, 0, 0};
    bool ok = true;
    int section = 0;
    if (in.peek(4, section) && section == 1) {
        m_pos += 4;
        ok = in.number(4, resolution);
    }
    if (ok && in.peek(4, section) && section == 3) {
        m_pos += 4;
        ok = in.number(2, orientation);
    }
    if (ok && in.peek(4, section) && section == 4) {
        m_pos += 4;
        ok = in.number(2, paper);
        if (ok && paper == 0) {
            int width = 0, height = 0, mode = 0;
            ok = in.number(4, width) && in.number(4, height) && in.number(1, mode);
            if (ok)
                qWarning("Custom paper %dx%d (mode %d) is not supported; the page stays A4", width, height, mode);
        }
    }
    if (ok && in.peek(4, section) && section == 30) {
        m_pos += 4;
        ok = in.number(4, margins[0]) && in.number(4, margins[1]) && in.number(4, margins[2]) &&
             in.number(4, margins[3]);
    }
    // Positions are divided by the resolution: a header without a usable one is a bad file.
    if (!ok || resolution <= 0) {
        qWarning("%s", kCleanUp);
        return false;
    }
    m_resolution = resolution;
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(m_device)) {
        QPageSize::PageSizeId id = QPageSize::A4;
        switch (paper) {
        case 1: id = QPageSize::Letter; break;
        case 3: id = QPageSize::A3; break;
        case 4: id = QPageSize::Executive; break;
        case 5: id = QPageSize::Tabloid; break;
        default: break;
        }
        paged->setPageSize(QPageSize(id));
        paged->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // A printer refuses margins inside its unprintable border (the bottom one, always 0, would
        // be): each side is at least the device's own minimum, so the others still apply.
        QPageLayout layout = paged->pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        const QMarginsF least = layout.minimumMargins();
        paged->setPageMargins(QMarginsF(std::max(margins[0] / 10.0, least.left()), std::max(margins[1] / 10.0, least.top()),
                                        std::max(margins[2] / 10.0, least.right()), std::max(0.0, least.bottom())),
                              QPageLayout::Millimeter);
    }
    return true;
}

bool ParserExt::Run() {
    if (!m_painter || !m_painter->isActive()) return false;
    Reader in{m_data, m_pos};
    while (m_pos < m_data.size()) {
        int command = 0;
        if (!in.number(4, command) || !execute(command)) {
            qWarning("%s", kCleanUp);
            return false;
        }
    }
    return true;
}

bool ParserExt::execute(int command) {
    m_command = command;
    switch (command) {
    case 2: return cmdFont();
    case 5: return cmdText();
    case 6: return cmdImage();
    case 7: return cmdBox(false);
    case 8: return cmdBox(true);
    case 9: return cmdLine();
    case 15: return cmdTextBox();
    case 40: return cmdNewPage();
    default: return false;
    }
}

bool ParserExt::cmdFont() {
    Reader in{m_data, m_pos};
    int size = 0, number = 0;
    bool italic = false, bold = false, underline = false;
    if (!in.number(4, size) || !in.flag(italic) || !in.flag(bold) || !in.flag(underline) || !in.number(2, number))
        return false;
    useBuiltinFontFamily(QString::fromLatin1(familyOf(number)));
    QFont font(QString::fromLatin1(familyOf(number)));
    if (number == 50) {
        const double points = double(m_resolution) * size / m_device->logicalDpiY() * 0.97;
        if (points > 0) font.setPointSizeF(points);
    } else if (size > 0) {
        font.setPointSize(size);
    }
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferBitmap | QFont::PreferMatch | QFont::NoAntialias));
    m_mode = number == 50 ? TextMode::Code128
           : number == 51 ? TextMode::QRCode
           : number == 52 ? TextMode::DataMatrix
                          : TextMode::Plain;
    m_moduleSize = std::max(1, size);
    m_font = font;
    m_painter->setFont(font);
    return true;
}

bool ParserExt::cmdText() {
    Reader in{m_data, m_pos};
    int x = 0, y = 0, rotation = 0, angle = 0, length = 0;
    QColor colour;
    QByteArray bytes;
    if (!in.number(4, x) || !in.number(4, y) || !in.colour(colour) || !in.number(1, rotation)) return false;
    if (rotation != 0 && !in.number(4, angle)) return false;
    if (!in.number(4, length) || !in.bytes(length, bytes)) return false;
    m_painter->setPen(QPen(colour));
    m_painter->setBrush(Qt::NoBrush);
    const QString text = decodeText(bytes);
    const QPointF at(px(x), py(y));
    if (rotation == 0) {
        switch (m_mode) {
        case TextMode::Plain: m_painter->drawText(at, text); break;
        case TextMode::Code128: drawCode128(at, bytes, text); break;
        case TextMode::QRCode:
        case TextMode::DataMatrix: drawTwoDimensional(x, y, bytes); break;
        }
        return true;
    }
    m_painter->save();
    m_painter->translate(at);
    m_painter->rotate(angle);
    if (m_mode == TextMode::Code128) drawCode128(QPointF(0, 0), bytes, text);
    else m_painter->drawText(QPointF(0, 0), text);
    m_painter->restore();
    return true;
}

void ParserExt::drawCode128(const QPointF& at, const QByteArray& symbols, const QString& text) {
    const QByteArray modules = code128Modules(symbols);
    if (modules.isEmpty()) return;
    const QFontMetricsF metrics(m_painter->font());  // the screen's metrics, as the server measured
    const double s = sx();
    const double width = metrics.horizontalAdvance(text) * 0.5 * s;
    const double height = metrics.height() * 0.8 * s;
    // Whole pixels a module, so that every bar of the symbol has the same width on the device.
    const int module = std::max(1, int(width / double(modules.size())));
    const bool antialiased = m_painter->testRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < modules.size(); ++i)
        if (modules[i] == '1')
            m_painter->fillRect(QRectF(at.x() + double(i) * module, at.y() - height, module, height), Qt::black);
    m_painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

QImage ParserExt::symbolFromProgram(const QByteArray& text, int moduleSize) {
    char brand = 0;
    if (TApplicationSeam* app = appSeam()) brand = app->brandLetter();
    const QString program = barcodeProgramFolder() + QLatin1Char('/') + barcodeProgramName(brand);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) return {};
    const QString folder = tempFolder();
    if (folder.isEmpty()) return {};
    // A new file of our own (0600) in the private folder, named after the moment as the server's
    // tools expect, made unique by the system.
    QByteArray name = (folder + QStringLiteral("tp_temp") +
                       QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyhhmmsszzz")) +
                       QStringLiteral("XXXXXX.png"))
                          .toLocal8Bit();
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    const QString file = QString::fromLocal8Bit(name);
    m_tempFiles << file;
    QByteArray argument = text;
    argument.replace('\'', '"');
    argument.replace('\0', ' ');  // an argument cannot carry a NUL byte
    const platform::ProcessResult result = platform::runProcess(
        program.toStdString(),
        {name.toStdString(), m_mode == TextMode::QRCode ? "QRCODE" : "DATAMATRIX", argument.toStdString(),
         std::to_string(int(moduleSize * sx()))},
        10000);
    if (!result.finished) return {};
    return QImage(file, "PNG");
}

void ParserExt::drawTwoDimensional(int x, int y, const QByteArray& text) {
    const bool qr = m_mode == TextMode::QRCode;
    QImage symbol = symbolFromProgram(text, m_moduleSize);
    if (symbol.isNull()) {
        // No program, or nothing from it: the symbol is made here, one module a pixel, then enlarged.
        zint_symbol* z = ZBarcode_Create();
        if (z) {
            z->symbology = qr ? BARCODE_QRCODE : BARCODE_DATAMATRIX;
            z->input_mode = DATA_MODE;
            z->scale = 0.5f;
            z->output_options |= BARCODE_QUIET_ZONES;
            if (!text.isEmpty() &&
                ZBarcode_Encode_and_Buffer(z, reinterpret_cast<const unsigned char*>(text.constData()),
                                           int(text.size()), 0) < ZINT_ERROR &&
                z->bitmap && z->bitmap_width > 0 && z->bitmap_height > 0) {
                QImage bitmap(z->bitmap, z->bitmap_width, z->bitmap_height, z->bitmap_width * 3,
                              QImage::Format_RGB888);
                const int pixels = std::max(1, int(m_moduleSize * sx()));
                symbol = bitmap.scaled(bitmap.width() * pixels, bitmap.height() * pixels, Qt::IgnoreAspectRatio,
                                       Qt::FastTransformation);
            }
            ZBarcode_Delete(z);
        }
    }
    if (symbol.isNull()) {
        QString named = decodeText(text);
        if (named.size() > 80) named = named.left(80) + QStringLiteral("...");
        qWarning("The %s of the text \"%s\" was not drawn", qr ? "QR code" : "Data Matrix code",
                 named.toUtf8().constData());
        return;
    }
    const int k = qr ? 1 : 2;
    const double left = px(x) - k * sx();
    const double bottom = py(y) + k * sx();
    const bool antialiased = m_painter->testRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(QPointF(left, bottom - symbol.height()), symbol);
    m_painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

bool ParserExt::cmdImage() {
    Reader in{m_data, m_pos};
    int x = 0, y = 0, w = 0, h = 0, nameLength = 0;
    QByteArray name;
    char kind = 0;
    if (!in.number(4, x) || !in.number(4, y) || !in.number(4, w) || !in.number(4, h) || !in.number(3, nameLength) ||
        !in.bytes(nameLength, name) || !in.character(kind))
        return false;
    const QString key = QString::fromLatin1(name).toUpper();
    const QRect box(px(x), py(y), px(w), py(h));
    if (kind == 'R' || kind == 'r') {
        auto it = m_images.constFind(key);
        if (it != m_images.constEnd()) m_painter->drawImage(box, *it);
        return true;
    }
    int length = 0;
    QByteArray data;
    if (!in.number(6, length) || !in.bytes(length, data)) return false;
    QImage image = QImage::fromData(data);
    if (image.isNull()) return false;
    m_images.insert(key, image);
    m_painter->drawImage(box, image);
    return true;
}

QPen ParserExt::linePen(const QColor& colour, int style, int width) const {
    QPen pen(colour);
    switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DashDotLine); break;
    case 3: pen.setStyle(Qt::DashDotDotLine); break;
    case 4: pen.setStyle(Qt::DotLine); break;
    case 5: pen.setStyle(Qt::CustomDashLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    const double unit = sx();
    if (width >= 1) pen.setWidth(int(unit * width));
    else pen.setWidthF(unit * width * -0.1);
    return pen;
}

bool ParserExt::cmdBox(bool ellipse) {
    Reader in{m_data, m_pos};
    int x = 0, y = 0, w = 0, h = 0, style = 0, width = 0;
    QColor fill, line;
    if (!in.number(4, x) || !in.number(4, y) || !in.number(4, w) || !in.number(4, h) || !in.colour(fill) ||
        !in.colour(line) || !in.number(1, style) || !in.number(2, width))
        return false;
    m_painter->setBrush(QBrush(fill));
    m_painter->setPen(linePen(line, style, width));
    if (ellipse) m_painter->drawEllipse(QRect(QPoint(px(x), py(y)), QPoint(px(x + w - 1), py(y + h - 1))));
    else m_painter->drawRect(QRect(px(x), py(y), px(w), py(h)));
    m_painter->setBrush(Qt::NoBrush);
    return true;
}

bool ParserExt::cmdLine() {
    Reader in{m_data, m_pos};
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, style = 0, width = 0;
    QColor colour;
    if (!in.number(4, x1) || !in.number(4, y1) || !in.number(4, x2) || !in.number(4, y2) || !in.colour(colour) ||
        !in.number(1, style) || !in.number(2, width))
        return false;
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setPen(linePen(colour, style, width));
    m_painter->drawLine(QPoint(px(x1), py(y1)), QPoint(px(x2), py(y2)));
    return true;
}

bool ParserExt::cmdTextBox() {
    Reader in{m_data, m_pos};
    int x = 0, y = 0, w = 0, h = 0, horizontal = 0, vertical = 0, length = 0;
    QColor colour;
    QByteArray bytes;
    if (!in.number(4, x) || !in.number(4, y) || !in.number(4, w) || !in.number(4, h) || !in.number(1, horizontal) ||
        !in.number(1, vertical) || !in.colour(colour) || !in.number(4, length) || !in.bytes(length, bytes))
        return false;
    int flags = Qt::TextWordWrap;
    flags |= horizontal == 1 ? Qt::AlignRight : horizontal == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= vertical == 1 ? Qt::AlignTop : vertical == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setPen(QPen(colour));
    m_painter->drawText(QRect(px(x), py(y), px(w), py(h)), flags, decodeText(bytes));
    return true;
}

bool ParserExt::cmdNewPage() {
    auto* paged = dynamic_cast<QPagedPaintDevice*>(m_device);
    if (!paged) return true;  // an image has one page: the next one is drawn over it
    if (!paged->newPage()) {
        qWarning("failed in flushing page to disk, disk full?");
        return false;
    }
    return true;
}
