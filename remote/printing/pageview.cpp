#include "remote/printing/pageview.h"

#include "remote/app/imagerepository.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "lib_base/qtext.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The server's page units: 192 a inch.
constexpr int kServerUnitsPerInch = 192;
constexpr int kButtonSide = 17;

// The magnifying glass, 16 x 16, two bytes a row, least significant bit first; the bitmap is its
// own mask.
constexpr uchar kMagnifier[32] = {0xF0, 0x00, 0x0C, 0xE3, 0x02, 0x04, 0x02, 0x04, 0x01, 0x08, 0x01,
                                  0x08, 0x01, 0x08, 0x01, 0x08, 0x02, 0x04, 0x02, 0x04, 0x0C, 0x0E,
                                  0xF0, 0x1D, 0x00, 0x3A, 0x02, 0x74, 0x07, 0x68, 0x02, 0x30};

const char* const kZoomItems[] = {"25 %", "50 %", "75 %", "100 %", "125 %", "150 %", "175 %", "200 %"};

struct Face {
    const char* image;
    const char* tip;
};
// The faces of maximize (and restore), next, previous and go-to page, by code - 1.
constexpr Face kFaces[] = {{"spoolmaximize.bmp", QT_TRANSLATE_NOOP("TPageView", "Maximizar")},
                           {"spoolnextpage.bmp", QT_TRANSLATE_NOOP("TPageView", "Próxima página")},
                           {"spoolpreviuspage.bmp", QT_TRANSLATE_NOOP("TPageView", "Página anterior")},
                           {"spoolgotopage.bmp", QT_TRANSLATE_NOOP("TPageView", "Ir para página")}};
constexpr Face kRestore{"spoolminimize.bmp", QT_TRANSLATE_NOOP("TPageView", "Minimizar")};
constexpr Face kZoomIn{"spoolzoom2.bmp", QT_TRANSLATE_NOOP("TPageView", "Ampliar (+)")};
constexpr Face kZoomOut{"spoolzoom1.bmp", QT_TRANSLATE_NOOP("TPageView", "Reduzir (-)")};

QWidget* strip(int width, int height) {
    auto* w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

// The zoom box's item for a zoom: ceil(z / 25) - 1, the last item at most; -1 (none) below 25 %.
int zoomItem(int zoom) {
    if (zoom < TPageView::MinZoom) return -1;
    return std::min((zoom + TPageView::ZoomStep - 1) / TPageView::ZoomStep - 1, int(std::size(kZoomItems)) - 1);
}

} // namespace

// ---- the page ----

TPageViewShape::TPageViewShape(QWidget* parent) : QFrame(parent) {
    m_stream.reserve(1024);
    m_fonts.reserve(1024);
    m_images.reserve(1024);
    m_renderer = TGraphicPrint::forPageView(this);
}

TPageViewShape::~TPageViewShape() = default;

void TPageViewShape::setFonts(const QByteArray& fonts) {
    m_fonts = fonts;
    m_renderer->setFonts(reinterpret_cast<const uint8_t*>(m_fonts.constData()), uint32_t(m_fonts.size()));
}

void TPageViewShape::setBitmaps(const QByteArray& images) {
    m_images = images;
    m_renderer->setBitmaps(reinterpret_cast<const uint8_t*>(m_images.constData()), uint32_t(m_images.size()));
}

void TPageViewShape::setPageStream(const QByteArray& page) {
    m_stream = page;
    m_renderer->setPageStream(reinterpret_cast<const uint8_t*>(m_stream.constData()), uint32_t(m_stream.size()));
    update();
}

void TPageViewShape::setPageSize(int width, int height) {
    const auto& metrics = m_renderer->metrics();
    m_width = int(int64_t(width) * metrics[TGraphicPrint::DpiX] / kServerUnitsPerInch);
    m_height = int(int64_t(height) * metrics[TGraphicPrint::DpiY] / kServerUnitsPerInch);
    resize(m_width, m_height);
}

void TPageViewShape::setZoom(int zoom) {
    m_zoom = zoom;
    m_renderer->setZoom(zoom);
    resize(int(int64_t(m_width) * zoom / 100), int(int64_t(m_height) * zoom / 100));
    update();
}

void TPageViewShape::setHighlight(const QString& text) {
    m_renderer->setHighlight(text);
    update();
}

void TPageViewShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The renderer takes an empty stream for a fault of its caller: a page not sent yet stays blank.
    if (!m_stream.isEmpty()) m_renderer->playPageStream(&p);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.end();
}

// ---- the view ----

TPageView::TPageView(QWidget* parent) : QScrollArea(parent) {
    m_shape = new TPageViewShape(nullptr);
    setWidget(m_shape);
    setViewportMargins(10, 10, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::gray);
    setPalette(p);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setCursor(magnifierCursor());

    QWidget* top = strip(kButtonSide, kButtonSide);
    m_buttons[0] = makeButton(top, kFaces[0].image, kFaces[0].tip, Maximize);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_buttons[0]);
    addScrollBarWidget(top, Qt::AlignTop);

    QWidget* pages = strip(kButtonSide, 53);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->setSpacing(0);
    for (int code : {PreviousPage, GoToPage, NextPage}) {
        m_buttons[code - 1] = makeButton(pages, kFaces[code - 1].image, kFaces[code - 1].tip, code);
        pagesLayout->addWidget(m_buttons[code - 1]);
    }
    addScrollBarWidget(pages, Qt::AlignBottom);

    QWidget* zoom = strip(99, kButtonSide);
    auto* zoomLayout = new QHBoxLayout(zoom);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(0);
    m_zoomIn = makeButton(zoom, kZoomIn.image, kZoomIn.tip, 0);
    m_zoomBox = new QComboBox(zoom);
    m_zoomBox->setFocusPolicy(Qt::NoFocus);
    for (const char* item : kZoomItems) m_zoomBox->addItem(QString::fromUtf8(item));
    m_zoomBox->setCurrentIndex(zoomItem(100));
    m_zoomOut = makeButton(zoom, kZoomOut.image, kZoomOut.tip, 0);
    zoomLayout->addWidget(m_zoomIn);
    zoomLayout->addWidget(m_zoomBox);
    zoomLayout->addWidget(m_zoomOut);
    connect(m_zoomIn, &QPushButton::clicked, this, qOverload<>(&TPageView::execzoombuttonclick));
    connect(m_zoomOut, &QPushButton::clicked, this, qOverload<>(&TPageView::execzoombuttonclick));
    connect(m_zoomBox, &QComboBox::activated, this, qOverload<int>(&TPageView::execzoombuttonclick));
    addScrollBarWidget(zoom, Qt::AlignRight);
}

QCursor TPageView::magnifierCursor() {
    const QBitmap glass = QBitmap::fromData(QSize(16, 16), kMagnifier, QImage::Format_MonoLSB);
    return QCursor(glass, glass, 1, 1);
}

QPushButton* TPageView::makeButton(QWidget* strip, const char* image, const char* tip, int code) {
    auto* b = new QPushButton(strip);
    b->setFixedSize(kButtonSide, kButtonSide);
    b->setFocusPolicy(Qt::NoFocus);
    setButtonFace(b, image, tip);
    if (code) {
        b->setProperty("code", code);
        connect(b, &QPushButton::clicked, this, &TPageView::execscrollbuttonclick);
    }
    return b;
}

void TPageView::setButtonFace(QPushButton* button, const char* image, const char* tip) {
    QPixmap picture;
    if (TImageRepository* images = imageRepository()) images->loadPixmap(&picture, QString::fromLatin1(image));
    if (!picture.isNull() && !picture.hasAlphaChannel()) picture.setMask(picture.createHeuristicMask());
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.isNull() ? QSize() : picture.size());
    button->setProperty("image", QString::fromLatin1(image));
    button->setToolTip(QCoreApplication::translate("TPageView", tip));
}

QPushButton* TPageView::button(Button which) const {
    const int i = int(which) - 1;
    return i >= 0 && i < 4 ? m_buttons[i] : nullptr;
}

void TPageView::setZoom(int zoom) {
    m_shape->setZoom(zoom);
    m_zoomBox->setCurrentIndex(zoomItem(zoom));
}

void TPageView::setHighlight(const QString& text) {
    m_highlight = text;
    m_shape->setHighlight(text);
}

void TPageView::execscrollbuttonclick() {
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b) return;
    const int code = b->property("code").toInt();
    if (code == Maximize) {
        m_maximized = !m_maximized;
        const Face& face = m_maximized ? kRestore : kFaces[0];
        setButtonFace(b, face.image, face.tip);
    }
    emit scrollbuttonclicked(code);
}

void TPageView::execzoombuttonclick(int index) {
    if (index < 0 || index >= m_zoomBox->count()) return;
    QString text = m_zoomBox->itemText(index);
    text.remove(QLatin1Char('%'));
    setZoom(text.trimmed().toInt());
}

void TPageView::execzoombuttonclick() {
    int zoom = m_shape->zoom();
    if (sender() == m_zoomIn) {
        if (zoom > MaxZoom - 1) return;
        zoom += ZoomStep;
    } else if (sender() == m_zoomOut) {
        if (zoom < MinZoom + 1) return;
        zoom -= ZoomStep;
    } else {
        return;
    }
    setZoom(zoom);
}

void TPageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    else if (event->button() == Qt::RightButton) emit rclicked(int(event->position().x()), int(event->position().y()));
    else QScrollArea::mousePressEvent(event);
}

void TPageView::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    if (focusInReported(event->reason())) emit onFocusChanged(true, TFocusEventReason(event->reason()));
}

void TPageView::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    if (focusOutReported(event->reason())) {
        emit onFocusChanged(false, TFocusEventReason(event->reason()));
        update();
    }
}

// ---- the hook ----

TPageViewHook::TPageViewHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TPageViewHook::createWidget() { return new TPageView(containerWidget()); }

void TPageViewHook::connectSignals() {
    TControlHook::connectSignals();
    if (TPageView* v = view())
        connect(v, &TPageView::scrollbuttonclicked, this, &TPageViewHook::execonscrollbuttonclick, Qt::UniqueConnection);
}

void TPageViewHook::execonscrollbuttonclick(int code) {
    auto* m = new MESSAGE_ZR_PRTSCROLLBUTONCLICK(objectId());
    m->button = code;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendMessage(m);
    QApplication::restoreOverrideCursor();
}

namespace {
QByteArray bytes(const tBinBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.bytes), int(block.size));
}
} // namespace

void TPageViewHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TPageView* v = view();
    switch (message->code) {
    case MESSAGE_ZR_SETHIGHLIGHT::Code:
        if (v) v->setHighlight(toQString(static_cast<MESSAGE_ZR_SETHIGHLIGHT*>(message)->text));
        break;
    case MESSAGE_ZR_GETNUMHIGHLIGHTS::Code: {
        auto* m = static_cast<MESSAGE_ZR_GETNUMHIGHLIGHTS*>(message);
        if (v)
            for (int n : v->shape()->renderer().highlightCounts()) m->highlights.Add(tString(std::to_string(n).c_str()));
        break;
    }
    case MESSAGE_ZR_PAGEVIEWFONTS::Code:
        if (v) v->shape()->setFonts(bytes(static_cast<MESSAGE_ZR_PAGEVIEWFONTS*>(message)->fonts));
        break;
    case MESSAGE_ZR_PAGEVIEWBMPS::Code:
        if (v) v->shape()->setBitmaps(bytes(static_cast<MESSAGE_ZR_PAGEVIEWBMPS*>(message)->images));
        break;
    case MESSAGE_ZR_PAGEVIEWPRINT::Code:
        if (v) v->shape()->setPageStream(bytes(static_cast<MESSAGE_ZR_PAGEVIEWPRINT*>(message)->page));
        break;
    case MESSAGE_ZR_PAGEVIEWPAGESIZE::Code: {
        auto* m = static_cast<MESSAGE_ZR_PAGEVIEWPAGESIZE*>(message);
        if (v) v->shape()->setPageSize(m->width, m->height);
        break;
    }
    case MESSAGE_ZR_PAGEVIEWZOOM::Code:
        if (v) v->setZoom(static_cast<MESSAGE_ZR_PAGEVIEWZOOM*>(message)->zoom);
        break;
    default: TControlHook::ExecMessage(message); return;
    }
}

void registerPageViewHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPAGEVIEW::Code, hookCreator<TPageViewHook>());
}
