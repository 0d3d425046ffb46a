#include "remote/printing/pageview.h"

#include "remote/app/imagerepository.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// The server's page units: 192 a inch.
constexpr int kServerUnitsPerInch = 192;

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
    resize(lfbounds::extent(int64_t(m_width) * zoom / 100, "TPageViewShape", "zoomed page width"),
           lfbounds::extent(int64_t(m_height) * zoom / 100, "TPageViewShape", "zoomed page height"));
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
    viewport()->setCursor(TPreviewStrips::magnifierCursor());
    m_strips = new TPreviewStrips(this, "TPageView");
    m_strips->attach();
    connect(m_strips, &TPreviewStrips::scrollbuttonclicked, this, &TPageView::execscrollbuttonclick);
    connect(zoomInButton(), &QPushButton::clicked, this, qOverload<>(&TPageView::execzoombuttonclick));
    connect(zoomOutButton(), &QPushButton::clicked, this, qOverload<>(&TPageView::execzoombuttonclick));
    connect(zoomBox(), &QComboBox::activated, this, qOverload<int>(&TPageView::execzoombuttonclick));
}

namespace {
constexpr int kMaxZoom = 6400;  // per cent
}  // namespace

void TPageView::setZoom(int zoom) {
    // Beyond what any viewer offers (64 times) the page would only be drawn at a giant scale.
    zoom = lfbounds::clampTo(zoom, 0, kMaxZoom);
    m_shape->setZoom(zoom);
    zoomBox()->setCurrentIndex(TPreviewStrips::zoomItem(zoom));
}

void TPageView::setHighlight(const QString& text) {
    m_highlight = text;
    m_shape->setHighlight(text);
}

void TPageView::execscrollbuttonclick(int code) { emit scrollbuttonclicked(code); }

void TPageView::execzoombuttonclick(int index) {
    if (const int zoom = m_strips->zoomOfItem(index)) setZoom(zoom);
}

void TPageView::execzoombuttonclick() {
    int zoom = m_shape->zoom();
    if (sender() == zoomInButton()) {
        if (zoom > TPreviewStrips::MaxZoom - 1) return;
        zoom += TPreviewStrips::ZoomStep;
    } else if (sender() == zoomOutButton()) {
        if (zoom < TPreviewStrips::MinZoom + 1) return;
        zoom -= TPreviewStrips::ZoomStep;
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
