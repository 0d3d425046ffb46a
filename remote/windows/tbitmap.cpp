#include "remote/windows/tbitmap.h"

#include "platform/serverpath.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

namespace {

// The image's top-left pixel (what a failed load leaves); a null image stays null.
QPixmap corner(const QPixmap& image) { return image.isNull() ? image : image.copy(0, 0, 1, 1); }

}  // namespace

TBitmap::TBitmap(QWidget* parent) : QFrame(parent, Qt::WindowFlags()) {
    setAttribute(Qt::WA_StaticContents);
}

bool TBitmap::loadImage(const QString& name) {
    QPixmap loaded;
    bool found = false;
    if (TImageRepository* images = imageRepository()) found = images->loadPixmap(&loaded, name);
    if (!found) {
        // A name no source has may be a file the server names by its own path.
        const platform::LocalPath local = platform::mapServerPath(name.toStdString());
        found = !local.path.empty() && !local.device && loaded.load(QString::fromStdString(local.path));
    }
    m_image = found ? loaded : corner(m_image);
    update();
    setBit(RepaintPending, false);
    return found;
}

void TBitmap::repaintPending() {
    if (!(m_flags & RepaintPending)) return;
    update();
    setBit(RepaintPending, false);
}

void TBitmap::setAutoSize(bool on) {
    if (!(m_flags & RepaintPending) && bool(m_flags & AutoSize) == on) return;
    setBit(AutoSize, on);
    setBit(RepaintPending, true);
    if (on && !m_image.isNull()) resize(m_image.size());
    else if (m_serverSize.width() >= 0 && m_serverSize.height() >= 0) resize(m_serverSize);
    else if (!m_image.isNull()) resize(m_image.size());
    repaintPending();
}

void TBitmap::setStretch(bool on) {
    if (!(m_flags & RepaintPending) && bool(m_flags & Stretch) == on) return;
    setBit(Stretch, on);
    setBit(RepaintPending, true);
    repaintPending();
}

void TBitmap::setTransparent(bool on) {
    if (bool(m_flags & Transparent) == on) return;
    setBit(Transparent, on);
    // Remembered without an image; a later load does not apply it.
    if (m_image.isNull()) return;
    setAutoFillBackground(true);
    setBit(RepaintPending, true);
    setAutoSize(m_flags & AutoSize);
}

void TBitmap::makeBlank() {
    setBit(RepaintPending, true);
    if (!m_image.isNull()) {
        QPixmap blank(size());
        blank.fill(Qt::white);
        m_image = blank;
    }
    setAutoSize(m_flags & AutoSize);
}

void TBitmap::setBitmapGeometry(const QRect& r) {
    if (geometry() == r) return;
    setGeometry(r);
    m_serverSize = size();
    setBit(RepaintPending, true);
    setAutoSize(m_flags & AutoSize);
}

void TBitmap::stackBelowControls() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    QWidget* candidate = nullptr;
    const QObjectList& children = parent->children();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QObject* child = children.at(i);
        if (child == this || !child->isWidgetType()) continue;
        if (qobject_cast<TBitmap*>(child)) break;
        candidate = static_cast<QWidget*>(child);
    }
    if (candidate) stackUnder(candidate);
}

void TBitmap::mousePressEvent(QMouseEvent* e) {
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

void TBitmap::mouseDoubleClickEvent(QMouseEvent* e) {
    QFrame::mouseDoubleClickEvent(e);
    emit dlbclicked();
}

void TBitmap::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    const QRect contents = contentsRect();
    if (!e->rect().intersects(contents)) return;
    QPainter painter(this);
    painter.setClipRegion(e->region() & contents, Qt::ReplaceClip);
    const bool stretched = (m_flags & Stretch) && !m_image.isNull();
    if (stretched) {
        m_scale.reset();
        m_scale.scale(qreal(width()) / m_image.width(), qreal(height()) / m_image.height());
        painter.setTransform(m_scale, false);
    }
    if (m_image.isNull()) painter.fillRect(painter.clipBoundingRect(), palette().base());
    else painter.drawPixmap(0, 0, m_image);
}

// ---- the hook ----

TBitmapHook::TBitmapHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {
    setTakesFocus(false);
}

TBitmap* TBitmapHook::bitmap() const { return qobject_cast<TBitmap*>(m_widget.data()); }

QWidget* TBitmapHook::createWidget() {
    auto* b = new TBitmap(containerWidget());
    b->stackBelowControls();
    return b;
}

void TBitmapHook::setBitmap(const QString& name) {
    if (TBitmap* b = bitmap()) b->loadImage(name);
}

void TBitmapHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TBitmap* b = bitmap();
    switch (message->code) {
    case MESSAGE_ZR_SETBMPNOBORDER::Code:
        if (b) {
            b->setFrameStyle(static_cast<MESSAGE_ZR_SETBMPNOBORDER*>(message)->noBorder ? 0 : 0x33);
            b->update();
        }
        return;
    case MESSAGE_ZR_SETBMPSTRETCH::Code:
        if (b) b->setStretch(static_cast<MESSAGE_ZR_SETBMPSTRETCH*>(message)->stretch);
        return;
    case MESSAGE_ZR_SETBMPAUTOSIZE::Code:
        if (b) b->setAutoSize(static_cast<MESSAGE_ZR_SETBMPAUTOSIZE*>(message)->autoSize);
        return;
    case MESSAGE_ZR_SETBMPEMPTY::Code:
        if (b) b->makeBlank();
        return;
    case MESSAGE_ZR_BMPTRANSPARENT::Code:
        if (b) b->setTransparent(static_cast<MESSAGE_ZR_BMPTRANSPARENT*>(message)->transparent);
        return;
    case MESSAGE_ZR_DOCKONBMP::Code:
        return;  // docking on a picture is not offered: nothing done, nothing answered
    default:
        TControlHook::ExecMessage(message);
    }
}
