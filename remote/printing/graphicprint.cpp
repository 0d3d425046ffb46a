#include "remote/printing/graphicprint.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "platform/printers.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/hooks/objecthook.h"

#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>

#include <cstdlib>

using namespace graphicstream;

namespace {

constexpr const char* kSource = "tgraphicprint";
constexpr int kResolution = 300;
// The longest face name a logical font takes.
constexpr int kLogicalFaceName = 31;
// A font size of the server's font table that the measurements take (in the table's units, beyond
// any printed glyph): the arithmetic on it below stays within an int, and INT_MIN has no absolute
// value.
constexpr int kMaxTableFontSize = 65535;

int tableFontSize(const sFont& font) { return lfbounds::clampTo(font.size(), -kMaxTableFontSize, kMaxTableFontSize); }

// Windows' MulDiv: the product divided with rounding half away from zero.
int mulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) + c / 2) / c;
    return static_cast<int>(p < 0 ? -q : q);
}

// The face a font record names (its built-in font registered when it is one).
QString faceName(const sFont& font) {
    QString name = toQString(font.name().data(), static_cast<int>(font.name().size()));
    useBuiltinFontFamily(name);
    return name;
}

} // namespace

TGraphicPrint::TGraphicPrint(QPaintDevice* device) : m_device(device) {
    m_stream.reserve(1024);
    m_fonts.reserve(1024);
    m_images.reserve(1024);
    if (device) readMetrics(device, 0);
}

std::unique_ptr<TGraphicPrint> TGraphicPrint::forPageView(QWidget* page) {
    auto r = std::make_unique<TGraphicPrint>();
    r->m_pageView = true;
    r->m_page = page;
    if (page) r->readMetrics(page, 0);
    return r;
}

TGraphicPrint::~TGraphicPrint() {
    // A document left open (INIT again, the session's end) still goes to the spooler.
    if (m_ownPainter && m_ownPainter->isActive()) m_ownPainter->end();
    m_ownPainter.reset();
    m_ownPrinter.reset();
}

void TGraphicPrint::readMetrics(QPaintDevice* device, int resolution) {
    m_metrics = {};
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    m_metrics[DpiX] = dpiX;
    m_metrics[DpiY] = dpiY;
    if (dpiY > 0) {
        m_metrics[HeightPixels] = device->height();
        m_metrics[WidthPixels] = static_cast<int>(static_cast<long long>(device->width()) * dpiX / dpiY);
    }
    m_metrics[HeightMM] = device->heightMM();
    m_metrics[WidthMM] = device->widthMM();
    if (m_printer && resolution > 0) {
        const QRect page = m_printer->pageRect(QPrinter::DevicePixel).toRect();
        const QRect paper = m_printer->paperRect(QPrinter::DevicePixel).toRect();
        m_metrics[OffsetX] = (page.left() - paper.left()) * dpiX / resolution;
        m_metrics[OffsetY] = (page.top() - paper.top()) * dpiY / resolution;
    }
}

bool TGraphicPrint::paperSizeFor(int code, QPageSize* size) {
    // The small and note variants print on their full-size paper.
    if (code == 2 || code == 18) code = 1;
    if (code == 10) code = 9;
    switch (code) {
    case 1: case 3: case 4: case 5: case 7: case 8: case 9: case 11: case 12: case 13: case 20:
        *size = QPageSize(QPageSize::id(code));
        break;
    // The toolkit knows no Windows number for its folio paper.
    case 14: *size = QPageSize(QPageSize::Folio); break;
    default: return false;
    }
    return size->isValid();
}

bool TGraphicPrint::open(const QString& printerName, bool portrait, QPrinter* sharedPrinter, QPainter* sharedPainter,
                         int paperCode) {
    if (sharedPrinter && sharedPainter) {
        // The line printer's job: drawn into as it is, never configured, ended or freed here.
        m_external = true;
        m_printer = sharedPrinter;
        m_device = sharedPrinter;
        m_painter = sharedPainter;
        readMetrics(sharedPrinter, sharedPrinter->resolution());
        return true;
    }
    const std::string queue = platform::printerQueueName(printerName.toStdString());
    if (queue.empty()) return false;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromStdString(queue));
    printer->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer->setCreator(QStringLiteral("KORVA"));
    // CUPS has no TrueType-as-bitmap drivers: always 300 dpi.
    printer->setResolution(kResolution);
    printer->setDocName(QString::fromStdString(applyBrandNames("Velmoran Printer Document")));
    if (!printer->isValid() || !printer->paintEngine()) return false;
    if (QPageSize size; paperSizeFor(paperCode, &size)) printer->setPageSize(size);
    m_ownPrinter = std::move(printer);
    m_printer = m_ownPrinter.get();
    m_device = m_printer;
    readMetrics(m_printer, m_printer->resolution());
    return true;
}

void TGraphicPrint::endDocument() {
    if (m_external) return;
    if (m_painter && m_painter->isActive()) m_painter->end();
    m_firstPage = true;
}

void TGraphicPrint::setPageStream(const uint8_t* data, uint32_t length) {
    if (!data || length == 0) ThrowAssert(kSource, __LINE__, "setPageStream: empty block", 1);
    m_stream = QByteArray(reinterpret_cast<const char*>(data), length);
}

void TGraphicPrint::setFonts(const uint8_t* data, uint32_t length) {
    m_fonts = data ? QByteArray(reinterpret_cast<const char*>(data), length) : QByteArray();
}

void TGraphicPrint::setBitmaps(const uint8_t* data, uint32_t length) {
    m_images = data ? QByteArray(reinterpret_cast<const char*>(data), length) : QByteArray();
}

int TGraphicPrint::mapX(int v) const {
    return m_pageView ? pageViewPixels(v, m_metrics[DpiX], m_zoom, true) : printerPixels(v, m_metrics[DpiX]);
}
int TGraphicPrint::mapY(int v) const {
    return m_pageView ? pageViewPixels(v, m_metrics[DpiY], m_zoom, false) : printerPixels(v, m_metrics[DpiY]);
}

void TGraphicPrint::pageStart(QPainter&) {
    if (m_firstPage) {
        m_firstPage = false;
        return;
    }
    if (!m_device) return;
    if (m_printer) m_printer->newPage();
    ++m_ejects;
}

void TGraphicPrint::selectFont(QPainter& p, int number) {
    if (number < 0 || number >= fontCount(static_cast<size_t>(m_fonts.size()))) return;
    const sFont font = sFont::fromRecord(reinterpret_cast<const uint8_t*>(m_fonts.constData()) +
                                         static_cast<size_t>(number) * kFontRecordSize);
    if (font.size() == 0) return;
    QFont f(faceName(font));
    f.setPointSizeF(pointSize(font.size(), m_pageView ? Target::PageView : Target::Printer, m_zoom, m_report,
                              m_printFontFactor));
    f.setWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setUnderline(font.underline());
    f.setItalic(font.italic());
    p.setFont(f);
}

void TGraphicPrint::drawText(QPainter& p, const Record& r) {
    if (qRound(p.font().pointSizeF()) < 1) {
        QFont f(QStringLiteral("Times New Roman"));
        f.setPointSizeF(8.5);
        f.setStretch(125);
        p.setFont(f);
    }
    const QString text = toQString(r.text.data(), static_cast<int>(r.text.size()));
    const QFontMetrics fm = p.fontMetrics();
    const QRect bounds = fm.boundingRect(text);
    const int width = bounds.width(), height = bounds.height();
    int x = mapX(r.x);
    const int y = mapY(r.y);
    if (r.alignment == 1 || r.alignment == 2) {
        x -= r.alignment == 1 ? width : width / 2;
        if (x <= 0) x = 0;
    }
    const QRect cell(x, y, width, height);
    if (r.background == 2) p.fillRect(cell, p.background());
    if (!m_highlight.isEmpty()) {
        std::vector<int> starts;
        occurrences(text, m_highlight, &starts);
        for (int at : starts) {
            const int left = x + fm.horizontalAdvance(text.left(at));
            p.fillRect(QRect(left, y, fm.horizontalAdvance(text.mid(at, m_highlight.size())), height), Qt::yellow);
        }
    }
    const bool coloured = r.colour != kNoColour;
    if (coloured) {
        p.save();
        p.setPen(TObjectHook::protocolColorToQColor(r.colour));
    }
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    if (coloured) p.restore();
}

void TGraphicPrint::drawImage(QPainter& p, const Record& r) {
    if (r.number < 0 || r.number >= imageCount(static_cast<size_t>(m_images.size()))) return;
    TImageRepository* images = imageRepository();
    if (!images) return;
    const std::string_view name = imageName(reinterpret_cast<const uint8_t*>(m_images.constData()), r.number);
    QPixmap pixmap;
    images->loadPixmap(&pixmap, toQString(name.data(), static_cast<int>(name.size())));
    if (pixmap.isNull()) return;
    const int x = mapX(r.x), y = mapY(r.y), w = mapX(r.x2), h = mapY(r.y2);
    if (w == 0 || h == 0) p.drawPixmap(x, y, pixmap);
    else p.drawPixmap(QRect(x, y, w, h), pixmap);
}

bool TGraphicPrint::playPageStream(QPainter* given) {
    if (m_stream.isEmpty()) ThrowAssert(kSource, __LINE__, "playPageStream: empty stream", 1);
    QPainter* painter = given;
    if (!painter) {
        if (!m_device) return false;
        if (!m_painter) {
            m_ownPainter = std::make_unique<QPainter>();
            m_painter = m_ownPainter.get();
        }
        if (!m_painter->isActive() && !m_painter->begin(m_device)) return false;
        painter = m_painter;
    }
    QPainter& p = *painter;
    walk(reinterpret_cast<const uint8_t*>(m_stream.constData()), static_cast<size_t>(m_stream.size()),
         [&](const Record& r) {
             switch (r.op) {
             case 'C': pageStart(p); break;
             case 'D': m_firstPage = false; break;
             case 'E': drawText(p, r); break;
             case 'F': {
                 QPainterPath path(QPointF(mapX(r.x), mapY(r.y)));
                 path.lineTo(mapX(r.x2), mapY(r.y2));
                 p.drawPath(path);
                 break;
             }
             case 'G':
                 p.drawRect(QRect(QPoint(mapX(r.x), mapY(r.y)), QPoint(mapX(r.x2) - 1, mapY(r.y2) - 1))
                                .adjusted(0, 0, -1, -1));
                 break;
             case 'H': selectFont(p, r.number); break;
             case 'I': {
                 const int left = mapX(r.x), top = mapY(r.y);
                 int right = r.x2 - r.x == 1 ? left + 1 : mapX(r.x2);
                 int bottom = r.y2 - r.y == 1 ? top + 1 : mapY(r.y2);
                 if (right == left) ++right;
                 if (bottom == top) ++bottom;
                 p.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                            r.colour == kNoColour ? QColor(Qt::black) : TObjectHook::protocolColorToQColor(r.colour));
                 break;
             }
             case 'J': drawImage(p, r); break;
             default: break;
             }
         });
    return true;
}

const std::vector<int>& TGraphicPrint::highlightCounts() {
    if (!m_highlight.isEmpty())
        m_highlightCounts = graphicstream::highlightCounts(reinterpret_cast<const uint8_t*>(m_stream.constData()),
                                                           static_cast<size_t>(m_stream.size()), m_highlight);
    return m_highlightCounts;
}

QPaintDevice* TGraphicPrint::measuringDevice() const { return m_pageView ? nullptr : m_device; }

QFont TGraphicPrint::logicalFont(const sFont& font, QPaintDevice* device) const {
    const int size = tableFontSize(font);
    int h = -(mulDiv(size, device->logicalDpiY(), 72) / 2);
    const int s = std::abs(size);
    if (m_report && (2 * s + 1 == h || 2 * s == h)) h = 2 * h + 1;
    QFont f(faceName(font).left(kLogicalFaceName));
    f.setPixelSize(std::max(1, std::abs(h * 87 / 100)));
    f.setWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic());
    f.setUnderline(font.underline());
    return f;
}

int TGraphicPrint::textWidth(const QString& text, const sFont& font) {
    QPaintDevice* device = measuringDevice();
    if (!device) return 0;
    if (text.isEmpty()) return 1;
    return QFontMetrics(logicalFont(font, device), device).horizontalAdvance(text);
}

void TGraphicPrint::fontWidths(const sFont& font, std::vector<int>& widths) {
    widths.clear();
    QPaintDevice* device = measuringDevice();
    if (!device) return;
    const QFontMetrics fm(logicalFont(font, device), device);
    widths.reserve(kFontWidthCount);
    for (int code = 1; code <= kFontWidthCount; ++code) {
        const char c = static_cast<char>(code);
        widths.push_back(fm.horizontalAdvance(toQString(&c, 1)));
    }
}

int TGraphicPrint::textHeight(const QString&, const sFont& font) {
    QPaintDevice* device = measuringDevice();
    if (!device) return 0;
    QFont f(faceName(font));
    f.setPointSizeF(std::abs(tableFontSize(font)) * 72.0 / 100);
    f.setWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic());
    f.setUnderline(font.underline());
    return QFontMetrics(f, device).height();
}
