#include "remote/printing/spoolpreview.h"

#include "lib_base/qtext.h"
#include "lib_graphicprint/lineprint.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/resourcemanager.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using lineprint::holds;

namespace {

constexpr QChar kEsc(0x1B);
// Sequences are ESC, a code and a part; a run is the sequence and the character after it.
constexpr int kRunLength = 4;
constexpr int kLogoName = 17;
constexpr int kMargin = 20;
constexpr int kPreviewFooterLine = 60;

// Page sizes at 100 %: portrait and landscape, by page type.
constexpr QSize kPages[3][2] = {{{584, 944}, {584, 944}}, {{944, 1200}, {1176, 946}}, {{1560, 1200}, {1560, 1200}}};

// The 32 x 32 glass of brand '7', four bytes a row, least significant bit first.
constexpr uchar kLargeMagnifier[128] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0xC0, 0xFF, 0x01, 0x00, 0x60, 0x00, 0x03,
    0x00, 0x30, 0x00, 0x06, 0x00, 0x18, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x08, 0x00, 0x0C, 0x00, 0x18, 0x00, 0x0C, 0x00,
    0x18, 0x00, 0x0C, 0x00, 0x18, 0x00, 0x0C, 0x00, 0x18, 0x00, 0x0C, 0x00, 0x18, 0x00, 0x0C, 0x00, 0x18, 0x00, 0x0C,
    0x00, 0x98, 0x0F, 0x08, 0x00, 0x08, 0x00, 0x18, 0x00, 0x0C, 0x00, 0x30, 0x00, 0x16, 0x00, 0x60, 0x00, 0x27, 0x00,
    0xC0, 0xFF, 0x4F, 0x00, 0x00, 0x7F, 0x9C, 0x00, 0x00, 0x00, 0x38, 0x01, 0x00, 0x00, 0x70, 0x02, 0x00, 0x00, 0xE0,
    0x04, 0x00, 0x80, 0xC0, 0x09, 0x00, 0x80, 0x80, 0x0B, 0x00, 0xE0, 0x03, 0x0F, 0x00, 0x80, 0x00, 0x06, 0x00, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

char brand() { return application() ? application()->brandLetter() : 'T'; }

void thickRule(QPainter& p, int y, int width) {
    p.save();
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(kMargin, y, width, y);
    p.restore();
}

// The text after the closing sequence of `code` (empty when it is not closed).
QString after(const QString& text, int code) {
    const int at = text.indexOf(lineprint::sequence(code, 2));
    return at < 0 ? QString() : text.mid(at + 3);
}

} // namespace

// ---- the page ----

TPrinterSpoolPage::TPrinterSpoolPage(TResourceManager* resources) : m_resources(resources) {
    m_fixed = QFont(QStringLiteral("Courier New"), 8);
    m_fixed.setFixedPitch(true);
    m_fixed.setStretch(110);
    m_proportional = QFont(QStringLiteral("Arial"), 8);
    m_lineHeight = QFontMetrics(m_fixed).height();
    if (resources) {
        m_reportLogo = resources->pixmap();
        const char letter = brand();
        const char* name = letter == 'T' ? "logokorva.bmp" : letter == 'B' ? "logoforya.bmp" : "logodolm.bmp";
        if (TImageRepository* images = imageRepository()) images->loadBuiltinPixmap(&m_brandLogo, QString::fromLatin1(name));
    }
}

void TPrinterSpoolPage::setText(const QString& text) {
    m_lines.clear();
    m_lookUpLogo = true;
    QString line;
    int run = 0;  // characters of the current run still to come
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (run > 0) {
            // An ESC in a run's last place opens the next sequence: runs never swallow their
            // neighbours' closing characters, so what the printer prints is what is shown.
            run = (c == kEsc && run == 1) ? kRunLength - 1 : run - 1;
            line += c;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            m_lines << line;
            line.clear();
            ++i;
        } else if (c == kEsc) {
            line += c;
            run = kRunLength - 1;
        } else if (c.isPrint() && c.unicode() != 0xFF) {
            line += c;
        }
    }
    if (!line.isEmpty()) m_lines << line;
    update();
}

void TPrinterSpoolPage::setHighlight(const QString& text) {
    m_highlight = text;
    update();
}

void TPrinterSpoolPage::setCaseSensitive(bool on) {
    m_caseSensitive = on;
    update();
}

void TPrinterSpoolPage::lookUpLogo() {
    if (!m_lookUpLogo) return;
    // The first place that can name the logo: header field 0 or a logo piece.
    QString named;
    bool header = false, headerStarted = false;
    for (const QString& line : m_lines) {
        if (holds(line, lineprint::Header, 1)) {
            header = true;
            continue;
        }
        if (holds(line, lineprint::Header, 2)) {
            header = false;
            continue;
        }
        if (header) {
            const QStringList fields = lineprint::fields(line);
            if (!headerStarted && !fields.isEmpty()) {
                headerStarted = true;
                named = fields.first();
                break;
            }
            continue;
        }
        for (const QString& piece : line.split(QLatin1Char('\r')))
            if (holds(piece, lineprint::ReportLogo, 1)) {
                named = piece;
                break;
            }
        if (!named.isEmpty()) break;
    }
    if (named.isEmpty()) return;
    m_lookUpLogo = false;
    if (!m_resources || !holds(named, kLogoName, 1)) return;
    m_resources->syncRltLogo(lineprint::fragment(named, kLogoName));
    if (m_resources) m_reportLogo = m_resources->pixmap();
    update();
}

void TPrinterSpoolPage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    const QRectF r = rect();
    p.fillRect(r.translated(5, 5), Qt::darkGray);
    p.fillRect(r, Qt::white);
    if (!m_lines.isEmpty()) {
        p.save();
        p.translate(r.topLeft());
        drawText(p);
        p.restore();
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void TPrinterSpoolPage::drawText(QPainter& p) {
    // The right margin is the left one: right-aligned text and rules end inside the page, not on
    // its edge.
    const int G = m_lineHeight, h = G / 2, L = int(rect().width()) - kMargin;
    const auto baseline = [G](int line) { return G * (line + 1) + kMargin; };
    const QFontMetrics prop(m_proportional);
    const int W = prop.horizontalAdvance(QLatin1Char('*'));
    int I = 0, headerField = 0, k = 0;
    bool header = false, footer = false, parameters = false, field7 = false, field8 = false;
    for (const QString& line : m_lines) {
        if (holds(line, lineprint::Header, 1)) {
            header = true;
        } else if (holds(line, lineprint::Header, 2)) {
            thickRule(p, G - h + kMargin, L);
            thickRule(p, 5 * G - h + kMargin, L);
            const int n = field8 ? 8 : field7 ? 7 : 6;
            p.drawLine(kMargin, n * G - h + kMargin, L, n * G - h + kMargin);
            header = false;
            I = n + 1;
        } else if (!footer && holds(line, lineprint::Footer, 1)) {
            footer = true;
        } else if (footer && holds(line, lineprint::Footer, 2)) {
            thickRule(p, kPreviewFooterLine * G - h + kMargin, L);
            thickRule(p, 62 * G - h + kMargin, L);
            footer = false;
        } else if (holds(line, lineprint::Parameters, 1)) {
            parameters = true;
        } else if (holds(line, lineprint::Parameters, 2)) {
            thickRule(p, G * (k + 8) + kMargin, L);
            k += 6;
            parameters = false;
        } else {
            if (header) {
                p.setFont(m_proportional);
                for (const QString& field : lineprint::fields(line)) {
                    const int number = headerField++;
                    if (number == 7) field7 = true;
                    if (number == 8) field8 = true;
                    drawHeaderField(p, number, field, L);
                }
            } else if (footer) {
                p.setFont(m_proportional);
                int number = 0, x = kMargin;
                for (const QString& field : lineprint::fields(line)) {
                    ++number;
                    const int w = prop.horizontalAdvance(field);
                    if (number == 1 && !m_brandLogo.isNull() && m_brandLogo.height() > 0) {
                        const int logoWidth = G * m_brandLogo.width() / m_brandLogo.height();
                        p.drawPixmap(QRect(kMargin, G * kPreviewFooterLine + kMargin, logoWidth, G), m_brandLogo);
                    }
                    if (number <= 2) x = L / 2 - w / 2;
                    else if (number == 3) x = L - w;
                    else x = kMargin;
                    p.drawText(x, baseline(kPreviewFooterLine), field);
                }
            } else if (parameters) {
                p.setFont(m_proportional);
                int number = 0;
                for (const QString& raw : lineprint::fields(line)) {
                    const int x = number == 0 ? kMargin : (number % 2 == 1 ? 78 * W : 10 * W + kMargin);
                    p.drawText(x, G * (k + 7) + kMargin, lineprint::parameterField(raw));
                    ++number;
                }
                ++k;
            } else {
                for (const QString& piece : line.split(QLatin1Char('\r'))) drawPiece(p, line, piece, I, L);
            }
            ++I;
        }
    }
}

void TPrinterSpoolPage::drawHeaderField(QPainter& p, int number, const QString& field, int width) {
    const int G = m_lineHeight;
    const auto baseline = [G](int line) { return G * (line + 1) + kMargin; };
    const QFontMetrics prop(m_proportional);
    switch (number) {
    case 0: {
        const QPixmap& logo = m_reportLogo;
        if (logo.isNull() || logo.height() <= 0) break;
        const int height = G * 3 / 2, w = height * logo.width() / logo.height();
        p.drawPixmap(QRect(kMargin, baseline(1) - height, w, height), logo);
        break;
    }
    case 1: p.drawText(width - prop.horizontalAdvance(field), baseline(1), field); break;
    case 2: p.drawText(kMargin, baseline(2), field); break;
    case 3: {
        const QString t = field.trimmed();
        p.drawText(width / 2 - prop.horizontalAdvance(t) / 2, baseline(2), t);
        break;
    }
    case 4: p.drawText(width - prop.horizontalAdvance(field), baseline(2), field); break;
    case 5: p.drawText(kMargin, baseline(3), field); break;
    case 6: p.drawText(width - prop.horizontalAdvance(field), baseline(3), field); break;
    case 7:
    case 8:
        p.setFont(m_fixed);
        p.drawText(kMargin, baseline(number - 2), field);
        p.setFont(m_proportional);
        break;
    default: break;
    }
}

void TPrinterSpoolPage::drawPiece(QPainter& p, const QString& line, const QString& piece, int row, int width) {
    const int G = m_lineHeight, h = G / 2;
    const int base = G * (row + 1) + kMargin;
    if (holds(piece, lineprint::ThinRule, 1) || holds(piece, lineprint::ThickRule, 1)) {
        p.drawLine(kMargin, G * row + h + kMargin, width, G * row + h + kMargin);
    } else if (holds(piece, lineprint::ReportLogo, 1)) {
        const QPixmap& logo = m_reportLogo;
        if (!logo.isNull() && logo.height() > 0)
            p.drawPixmap(QRect(kMargin, G * row + kMargin, G * logo.width() / logo.height(), G), logo);
    } else if (holds(piece, lineprint::LeftAligned, 1) || holds(piece, lineprint::Centred, 1) ||
               holds(piece, lineprint::RightAligned, 1)) {
        p.setFont(m_proportional);
        const QFontMetrics prop(m_proportional);
        QString rest = piece;
        bool found = false;
        QString t = lineprint::fragment(rest, lineprint::LeftAligned, &found).trimmed();
        if (found) {
            p.drawText(kMargin, base, t);
            rest = after(rest, lineprint::LeftAligned);
        }
        t = lineprint::fragment(rest, lineprint::Centred, &found).trimmed();
        if (found) {
            p.drawText(width / 2 - prop.horizontalAdvance(t) / 2, base, t);
            rest = after(rest, lineprint::Centred);
        }
        t = lineprint::fragment(rest, lineprint::RightAligned, &found).trimmed();
        if (found) p.drawText(width - prop.horizontalAdvance(t), base, t);
    } else if (!holds(piece, lineprint::Hidden, 1) && !piece.isEmpty()) {
        p.setFont(m_fixed);
        p.drawText(kMargin, base, piece);
        drawHighlights(p, line, base);
    }
}

void TPrinterSpoolPage::drawHighlights(QPainter& p, const QString& line, int baseline) {
    if (m_highlight.isEmpty()) return;
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QFontMetrics fixed(m_fixed);
    p.save();
    p.setFont(m_fixed);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(214, 223, 247));
    for (int at = line.indexOf(m_highlight, 0, cs); at >= 0; at = line.indexOf(m_highlight, at + 1, cs))
        p.drawText(kMargin + fixed.horizontalAdvance(line.left(at)), baseline, m_highlight);
    p.restore();
}

// ---- the view ----

TPrinterSpool::TPrinterSpool(QWidget* parent, TResourceManager* resources)
    : QGraphicsView(parent), m_resources(resources) {
    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::gray);
    setScene(scene);
    setPageSize(QStringLiteral("P"), true);
    setAlignment(Qt::AlignLeft);
    setCacheMode(QGraphicsView::CacheBackground);
    if (brand() == '7') {
        const QBitmap glass = QBitmap::fromData(QSize(32, 32), kLargeMagnifier, QImage::Format_MonoLSB);
        viewport()->setCursor(QCursor(glass, glass, 1, 1));
    } else {
        m_strips = new TPreviewStrips(this, "TPrinterSpool");
        m_strips->attach();
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        viewport()->setCursor(TPreviewStrips::magnifierCursor());
        connect(m_strips, &TPreviewStrips::scrollbuttonclicked, this, &TPrinterSpool::execscrollbuttonclick);
        connect(m_strips->zoomInButton(), &QPushButton::clicked, this, qOverload<>(&TPrinterSpool::execzoombuttonclick));
        connect(m_strips->zoomOutButton(), &QPushButton::clicked, this, qOverload<>(&TPrinterSpool::execzoombuttonclick));
        connect(m_strips->zoomBox(), &QComboBox::activated, this, qOverload<int>(&TPrinterSpool::execzoombuttonclick));
    }
    if (application() && application()->themeId() == 1)
        if (TImageRepository* images = imageRepository()) {
            const QString sheet = images->cssDictionaryValue(QStringLiteral("TScrollBox"));
            if (!sheet.isEmpty()) setStyleSheet(sheet);
        }
}

void TPrinterSpool::layOut(int type) {
    const QSize page = kPages[type][m_landscape ? 1 : 0];
    scene()->setSceneRect(0, 0, page.width() + 30, page.height() + 30);
    if (!m_page) {
        m_page = new TPrinterSpoolPage(m_resources);
        scene()->addItem(m_page);
    }
    m_page->setRect(15, 15, page.width(), page.height());
    m_page->setVisible(true);
}

void TPrinterSpool::setPageSize(const QString& code, bool portrait) {
    setPortrait(portrait);
    const int type = code == QLatin1String("P") ? Small : code == QLatin1String("M") ? Medium : Large;
    if (type == m_pageType) return;
    m_pageType = type;
    layOut(type);
}

void TPrinterSpool::setPortrait(bool portrait) {
    m_landscape = !portrait;
    if (m_pageType != None) layOut(m_pageType);
}

void TPrinterSpool::applyZoom() {
    // The transformation follows the counter: multiplying it by 1.25 or 0.8 a step would draw the
    // page at another size than the zoom box shows.
    setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
}

bool TPrinterSpool::zoomIn() {
    if (m_zoom >= TPreviewStrips::MaxZoom) return false;
    m_zoom += TPreviewStrips::ZoomStep;
    applyZoom();
    return true;
}

bool TPrinterSpool::zoomOut() {
    if (m_zoom <= TPreviewStrips::MinZoom) return false;
    m_zoom -= TPreviewStrips::ZoomStep;
    applyZoom();
    return true;
}

void TPrinterSpool::setZoomIndex(int index) {
    if (index < 1 || index > 8) return;
    const int target = TPreviewStrips::ZoomStep * index;
    while (m_zoom < target && zoomIn()) {}
    while (m_zoom > target && zoomOut()) {}
    // The box names the zoom the page is drawn at, whoever set it: left alone after the server's
    // zoom it would say "100 %" over a page drawn at half its size.
    if (m_strips) m_strips->zoomBox()->setCurrentIndex(TPreviewStrips::zoomItem(m_zoom));
}

QCursor TPrinterSpool::largeMagnifierCursor() {
    const QBitmap glass = QBitmap::fromData(QSize(32, 32), kLargeMagnifier, QImage::Format_MonoLSB);
    return QCursor(glass, glass, 1, 1);
}

void TPrinterSpool::execscrollbuttonclick(int code) { emit scrollbuttonclicked(code); }

void TPrinterSpool::execzoombuttonclick(int index) { setZoomIndex(index + 1); }

void TPrinterSpool::execzoombuttonclick() {
    if (!m_strips) return;
    QComboBox* box = m_strips->zoomBox();
    if (sender() == m_strips->zoomInButton()) {
        if (zoomIn()) box->setCurrentIndex(std::min(box->currentIndex() + 1, box->count() - 1));
    } else if (sender() == m_strips->zoomOutButton()) {
        if (zoomOut()) box->setCurrentIndex(std::max(box->currentIndex() - 1, 0));
    }
}

void TPrinterSpool::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    else if (event->button() == Qt::RightButton) emit rclicked(int(event->position().x()), int(event->position().y()));
    else QGraphicsView::mousePressEvent(event);
}

// ---- the hook ----

TPrinterSpoolHook::TPrinterSpoolHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TPrinterSpoolHook::createWidget() {
    TResourceManager* resources = nullptr;
    if (TTerminalMessageHook* session = terminalHook())
        resources = qobject_cast<TResourceManager*>(session->subHook(TTerminalMessageHook::ResourceManager));
    return new TPrinterSpool(containerWidget(), resources);
}

void TPrinterSpoolHook::connectSignals() {
    TControlHook::connectSignals();
    if (TPrinterSpool* s = spool())
        connect(s, &TPrinterSpool::scrollbuttonclicked, this, &TPrinterSpoolHook::execonscrollbuttonclick,
                Qt::UniqueConnection);
}

void TPrinterSpoolHook::execonscrollbuttonclick(int code) {
    auto* m = new MESSAGE_ZR_PRTSCROLLBUTONCLICK(objectId());
    m->button = code;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendMessage(m);
    QApplication::restoreOverrideCursor();
}

void TPrinterSpoolHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TPrinterSpool* s = spool();
    TPrinterSpoolPage* page = s ? s->page() : nullptr;
    switch (message->code) {
    case MESSAGE_ZR_PRTSPOOLSETPAGE::Code:
        if (page) {
            page->setText(toQString(static_cast<MESSAGE_ZR_PRTSPOOLSETPAGE*>(message)->page));
            // Asked here rather than while painting: the request waits for the server's answer.
            page->lookUpLogo();
        }
        break;
    case MESSAGE_ZR_PRTSPOOLSETPAGESIZE::Code: {
        auto* m = static_cast<MESSAGE_ZR_PRTSPOOLSETPAGESIZE*>(message);
        if (s) s->setPageSize(toQString(m->pageSize), m->orientation);
        break;
    }
    case MESSAGE_ZR_PRTSPOOLSETPORTRAIT::Code:
        if (s) s->setPortrait(static_cast<MESSAGE_ZR_PRTSPOOLSETPORTRAIT*>(message)->portrait);
        break;
    case MESSAGE_ZR_PRTSPOOLSETZOOM::Code:
        if (s) s->setZoomIndex(static_cast<MESSAGE_ZR_PRTSPOOLSETZOOM*>(message)->zoom);
        break;
    case MESSAGE_ZR_PRTSPOOLSETTEXTHIGHLIGHT::Code:
        if (page) page->setHighlight(toQString(static_cast<MESSAGE_ZR_PRTSPOOLSETTEXTHIGHLIGHT*>(message)->text));
        break;
    case MESSAGE_ZR_PRTSPOOLSETCASESENSITIVE::Code:
        if (page) page->setCaseSensitive(static_cast<MESSAGE_ZR_PRTSPOOLSETCASESENSITIVE*>(message)->caseSensitive);
        break;
    default: TControlHook::ExecMessage(message); return;
    }
}

void registerSpoolPreviewHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPRINTERSPOOL::Code, hookCreator<TPrinterSpoolHook>());
}
