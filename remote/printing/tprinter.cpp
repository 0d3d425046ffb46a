#include "remote/printing/tprinter.h"

#include "lib_base/bounds.h"
#include "platform/printers.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/utils/guiutils.h"

#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <atomic>
#include <cerrno>
#include <cmath>

using namespace lineprint;

namespace {

std::atomic<TPrinterFault> g_fault{TPrinterFault::None};
std::atomic<int> g_faultError{0};

// True once when the tests forced this failure; errno is left as they asked.
bool forced(TPrinterFault fault) {
    TPrinterFault expected = fault;
    if (!g_fault.compare_exchange_strong(expected, TPrinterFault::None)) return false;
    errno = g_faultError.load();
    return true;
}

constexpr int kTextFlags = Qt::AlignTop | Qt::AlignLeft | Qt::TextDontClip;
// The lines that the standard footer occupies.
constexpr int kFooterLine = 60;

} // namespace

void setPrinterFaultForTests(TPrinterFault fault, int error) {
    g_faultError = error;
    g_fault = fault;
}

TPrinter::TPrinter(QObject* parent) : QObject(parent) {}

TPrinter::~TPrinter() {
    // A job object deleted while painting (a second PRTBEGIN, the session's end) still hands what
    // was drawn to the spooler.
    if (m_painter && m_painter->isActive()) m_painter->end();
}

QString TPrinter::brandLogoName(char brandLetter) {
    switch (brandLetter) {
    case 'T': return QStringLiteral("logokorva.bmp");
    case 'B': return QStringLiteral("logoforya.bmp");
    default: return QStringLiteral("logodolm.bmp");
    }
}

bool TPrinter::begin(const QString& printerName, const QString& formatName, int leftMargin,
                     const QString& documentName) {
    m_printing = true;
    m_footerMode = m_headerMode = m_parametersMode = false;
    const std::string queue = platform::printerQueueName(printerName.toStdString());
    if (queue.empty()) {
        m_printing = false;
        return false;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromStdString(queue));
    if (printer->outputFormat() != QPrinter::NativeFormat || !printer->isValid()) {
        m_printing = false;
        return false;
    }
    printer->setDocName(documentName);
    printer->setCreator(QStringLiteral("KORVA"));
    // The queue's default paper as its Windows code; 0 (unknown) leaves the printer's own.
    if (const int paper = getPrinterPaperSize(QString::fromStdString(queue)); paper != 0)
        printer->setPageSize(QPageSize(QPageSize::id(paper)));
    return beginOn(std::move(printer), formatName, leftMargin);
}

bool TPrinter::beginOn(std::unique_ptr<QPrinter> printer, const QString& formatName, int leftMargin) {
    m_printing = true;
    m_printer = std::move(printer);
    const Format& format = formatFor(formatName);
    m_landscape = format.landscape;
    m_printer->setPageOrientation(format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_fixedPoints = format.fixedPoints;
    m_proportionalPoints = format.proportionalPoints;
    m_fontsMade = false;
    m_layout = layoutFor(format, m_printer->logicalDpiY(), m_printer->logicalDpiX(), m_printer->resolution(),
                         leftMargin, m_printer->pageRect(QPrinter::DevicePixel).toRect(),
                         m_printer->paperRect(QPrinter::DevicePixel).toRect());
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        m_printing = false;
        return false;
    }
    selectFont(FontKind::Fixed);
    return true;
}

void TPrinter::reloadLogos(const QPixmap& reportLogo) {
    m_reportLogo = reportLogo;
    m_brandLogo = QPixmap();
    if (TImageRepository* images = imageRepository())
        images->loadBuiltinPixmap(&m_brandLogo, brandLogoName(brandLetter()));
}

void TPrinter::sayAdd(int row, int column, const QString& text) {
    // Rows and columns go into pixel arithmetic (times the line height or the column width): bounded
    // to what no page holds, so that the products stay ints; such an item prints off the page.
    row = lfbounds::clampTo(row, -lfbounds::kMaxPrintCell, lfbounds::kMaxPrintCell);
    column = lfbounds::clampTo(column, -lfbounds::kMaxPrintCell, lfbounds::kMaxPrintCell);
    SayItem item{row, column, text.left(kMaxSayText), true};
    for (SayItem& slot : m_items) {
        if (!slot.inUse) {
            slot = std::move(item);
            return;
        }
    }
    m_items.push_back(std::move(item));
}

bool TPrinter::eject() {
    if (!m_printing) return true;
    if (forced(TPrinterFault::Eject) || !m_printer->newPage()) return false;
    m_footerMode = false;
    return true;
}

bool TPrinter::end() {
    bool ok = true;
    if (m_painter && m_painter->isActive()) ok = m_painter->end();
    if (forced(TPrinterFault::End)) ok = false;
    m_items.clear();
    m_printing = false;
    return ok;
}

void TPrinter::selectFont(FontKind kind) {
    if (!m_fontsMade) {
        // Metric-compatible families stand in for these through fontconfig (Liberation Mono and
        // Liberation Sans). The fixed font's weight is the toolkit's nearest to the old 62.
        m_fixedFont = QFont(QStringLiteral("Courier New"), m_fixedPoints, QFont::DemiBold);
        m_fixedFont.setStyleHint(QFont::TypeWriter);
        m_proportionalFont = QFont(QStringLiteral("Arial"), m_proportionalPoints);
        m_proportionalFont.setStyleHint(QFont::SansSerif);
        m_fontsMade = true;
    }
    m_currentFont = kind;
    if (m_painter && m_painter->isActive())
        m_painter->setFont(kind == FontKind::Fixed ? m_fixedFont : m_proportionalFont);
}

int TPrinter::textWidth(const QString& text) {
    const QFont& font = m_currentFont == FontKind::Fixed ? m_fixedFont : m_proportionalFont;
    return QFontMetrics(font, m_printer.get()).boundingRect(text).width();
}

void TPrinter::drawProportional(int x, int y, const QString& text) {
    selectFont(FontKind::Proportional);
    const QRect bounds = QFontMetrics(m_proportionalFont, m_printer.get()).boundingRect(text);
    const QRect box(m_layout.leftMargin + x, m_layout.topMargin + y, static_cast<int>(bounds.width() * 1.1),
                    bounds.height() * 2 + 2);
    m_painter->drawText(box, kTextFlags, text);
}

void TPrinter::drawRightAligned(int y, const QString& text, int inset) {
    selectFont(FontKind::Proportional);
    drawProportional(m_layout.totalWidth - textWidth(text) - inset, y, text);
}

void TPrinter::drawCentred(int y, const QString& text) {
    selectFont(FontKind::Proportional);
    drawProportional(m_layout.totalWidth / 2 - textWidth(text) / 2, y, text);
}

void TPrinter::drawFixedText(int x, int y, const QString& text) {
    selectFont(FontKind::Fixed);
    const int cell = m_layout.columnWidth;
    const int left = m_layout.leftMargin + x, top = m_layout.topMargin + y;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Blanks and control characters take their cell and show nothing.
        if (c.unicode() <= 0x20) continue;
        m_painter->drawText(QRect(left + static_cast<int>(i) * cell, top, cell, m_layout.lineHeight), kTextFlags,
                            QString(c));
    }
}

void TPrinter::drawRule(int y, bool thick) {
    QPen pen(Qt::black);
    pen.setWidth(ruleWidth(thick, m_layout.vdpi));
    pen.setCapStyle(Qt::FlatCap);
    m_painter->save();
    m_painter->setPen(pen);
    const int top = m_layout.topMargin + y;
    m_painter->drawLine(m_layout.leftMargin, top, m_layout.leftMargin + m_layout.totalWidth, top);
    m_painter->restore();
}

void TPrinter::drawLogo(const QPixmap& logo, int x, int line, double lines) {
    if (logo.isNull() || logo.height() <= 0) return;
    const int height = static_cast<int>(std::lround(lines * m_layout.lineHeight));
    const int width = static_cast<int>(static_cast<long long>(logo.width()) * height / logo.height());
    const int bottom = (line + 1) * m_layout.lineHeight;
    m_painter->drawPixmap(QRect(m_layout.leftMargin + x, m_layout.topMargin + bottom - height, width, height), logo);
}

void TPrinter::drawHeaderField(const SayItem& item, int number, const QString& text) {
    const int lh = m_layout.lineHeight;
    const int x = item.column * m_layout.columnWidth;
    switch (number) {
    case 0: drawLogo(m_reportLogo, 0, 1, 1.5); break;
    case 1: drawRightAligned(lh, text, 3); break;
    case 2: drawProportional(x, 2 * lh, text); break;
    case 3: drawCentred(2 * lh, text.trimmed()); break;
    case 4: drawRightAligned(2 * lh, text, 3); break;
    case 5: drawProportional(x, 3 * lh, text); break;
    case 6: drawRightAligned(3 * lh, text, 3); break;
    case 7:
        drawFixedText(x, 5 * lh, text);
        m_headerField7 = true;
        break;
    case 8:
        drawFixedText(x, 6 * lh, text);
        m_headerField8 = true;
        break;
    default: break;
    }
}

void TPrinter::drawFooterField(const SayItem& item, int number, const QString& text) {
    const int y = kFooterLine * m_layout.lineHeight;
    switch (number) {
    case 1:
        drawLogo(m_brandLogo, 0, kFooterLine, 1.0);
        drawCentred(y, text);
        break;
    case 2: drawCentred(y, text); break;
    case 3: drawRightAligned(y, text, 3); break;
    default:
        drawProportional(item.column * m_layout.columnWidth, item.row * m_layout.lineHeight, text);
        break;
    }
}

void TPrinter::drawPiece(const SayItem& item, const QString& piece) {
    const int lh = m_layout.lineHeight;
    const int y = item.row * lh;
    if (holds(piece, ThinRule, 1)) {
        drawRule(y + lh / 2, false);
    } else if (holds(piece, ThickRule, 1)) {
        drawRule(y + lh / 2, true);
    } else if (holds(piece, ReportLogo, 1)) {
        drawLogo(m_reportLogo, 0, item.row, 1.5);
    } else if (holds(piece, LeftAligned, 1) || holds(piece, Centred, 1) || holds(piece, RightAligned, 1)) {
        bool found = false;
        QString text = fragment(piece, LeftAligned, &found).trimmed();
        if (found) drawProportional(0, y, text);
        text = fragment(piece, Centred, &found).trimmed();
        if (found) drawCentred(y, text);
        text = fragment(piece, RightAligned, &found).trimmed();
        if (found) drawRightAligned(y, text, 0);
    } else if (!holds(piece, Hidden, 1)) {
        int column = item.column;
        QString text = piece;
        if (m_landscape && text.startsWith(QLatin1Char(' '))) {
            qsizetype blanks = 0;
            while (blanks < text.size() && text.at(blanks) == QLatin1Char(' ')) ++blanks;
            column += static_cast<int>(blanks);
            text = text.trimmed();
        }
        drawFixedText(column * m_layout.columnWidth, y, text);
    }
}

void TPrinter::say() {
    if (m_printing && m_painter && m_painter->isActive()) {
        const int lh = m_layout.lineHeight, half = lh / 2;
        m_parameterColumn = 0;
        for (const SayItem& item : m_items) {
            if (!item.inUse) continue;
            const QString& text = item.text;
            if (holds(text, Header, 1)) {
                m_headerMode = true;
                m_fieldCounter = 0;
                m_headerField7 = m_headerField8 = false;
            } else if (holds(text, Header, 2)) {
                drawRule(half, true);
                drawRule(half + 4 * lh, true);
                // With both fixed-font lines the rule goes under the second, as the preview shows it.
                const int n = m_headerField8 ? 8 : m_headerField7 ? 7 : 6;
                drawRule(n * lh - half, false);
                m_headerMode = false;
            } else if (holds(text, Footer, 1) && !m_footerMode) {
                m_footerMode = true;
                m_fieldCounter = 0;
            } else if (holds(text, Footer, 2) && m_footerMode) {
                drawRule(kFooterLine * lh - half, true);
                drawRule((kFooterLine + 2) * lh - half, true);
                m_footerMode = false;
            } else if (holds(text, Parameters, 1)) {
                m_parametersMode = true;
                m_fieldCounter = 0;
            } else if (holds(text, Parameters, 2)) {
                drawRule(item.row * lh, true);
                m_parametersMode = false;
            } else if (m_headerMode) {
                for (const QString& field : fields(text)) drawHeaderField(item, m_fieldCounter++, field);
            } else if (m_footerMode) {
                for (const QString& field : fields(text)) drawFooterField(item, m_fieldCounter++, field);
            } else if (m_parametersMode) {
                for (const QString& field : fields(text)) {
                    selectFont(FontKind::Proportional);
                    const int x = m_parameterColumn == 0
                                      ? 0
                                      : 40 * QFontMetrics(m_proportionalFont, m_printer.get())
                                                 .horizontalAdvance(QLatin1Char('B'));
                    drawProportional(x, (item.row - 2) * lh, parameterField(field));
                    m_parameterColumn ^= 1;
                    ++m_fieldCounter;
                }
            } else {
                for (const QString& piece : text.split(QLatin1Char('\r'))) drawPiece(item, piece);
            }
        }
    }
    for (SayItem& item : m_items) item.inUse = false;
}
