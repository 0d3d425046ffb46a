#include "remote/windows/tsvg.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "platform/serverpath.h"
#include "remote/app/builtinfonts.h"
#include "remote/messages/all_messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSvgWidget>

namespace {

QString text8(const tString& text) { return toQString(text); }

} // namespace

// ---- TSVG ----

TSVG::TSVG(QWidget* parent) : QWidget(parent), m_scrollArea(new QScrollArea(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
}

void TSVG::setDocument(const QByteArray& svg) {
    auto* view = new QSvgWidget(this);
    view->load(svg);
    m_scrollArea->setWidget(view);  // deletes the previous view
}

void TSVG::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    else if (e->button() == Qt::RightButton) emit rclicked(zrint(e->position().x()), zrint(e->position().y()));
}

TSVGHook::TSVGHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TSVGHook::createWidget() { return new TSVG(containerWidget()); }

void TSVGHook::ExecMessage(TReceiveMessage* message) {
    if (message->code != MESSAGE_ZR_SETSVGTEXT::Code) return TControlHook::ExecMessage(message);
    const tString& text = static_cast<MESSAGE_ZR_SETSVGTEXT*>(message)->svg;
    if (TSVG* view = svg()) view->setDocument(QByteArray(text.c_str(), text.Length()));
}

// ---- TDrawer ----

QFont drawerFont(const QString& family, int size, bool bold, bool italic, bool underline) {
    QFont font = serverFamilyFont(family, "TDrawerHook", "ZR_DRSETFONTTEXT family");
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    const int pixels = lfbounds::clampTo(size <= 0 ? -int64_t(size) : int64_t(size) * 72 / 90, 0, lfbounds::kMaxFontPixels);
    if (pixels > 0) font.setPixelSize(pixels);  // Qt refuses a size of 0
    return font;
}

TDrawer::TDrawer(QWidget* parent) : QWidget(parent), m_image(size()) {
    m_image.fill(Qt::white);
    m_undoImage = m_image;
    m_textFont = QFont(QStringLiteral("Courier"));
    m_textFont.setPixelSize(12);
    setCursor(Qt::CrossCursor);
}

bool TDrawer::resizeCanvas(int width, int height) {
    // A canvas beyond the memory cap is refused whole (picture and control keep their size): it
    // would take the memory of every session, or fail quietly and leave an empty control.
    if (!lfbounds::canvasFits(std::max(width, 0), std::max(height, 0))) {
        lfbounds::logRefused("TDrawer", QStringLiteral("a canvas of %1 x %2 pixels (beyond the memory cap)")
                                            .arg(width)
                                            .arg(height)
                                            .toUtf8()
                                            .constData());
        return false;
    }
    // Through an image: a pixmap's copy would stop at the old picture's edge, an image's grows.
    if (width > 0 && height > 0) m_image = QPixmap::fromImage(m_image.toImage().copy(0, 0, width, height));
    resize(width, height);
    update();
    return true;
}

void TDrawer::restoreUndo() {
    m_image = m_undoImage;
    resizeCanvas(m_image.width(), m_image.height());
}

void TDrawer::dropSelection() {
    m_hasSelection = false;
    restoreUndo();
}

bool TDrawer::loadImage(const QString& localPath) {
    QPixmap loaded;
    if (localPath.isEmpty() || !loaded.load(localPath)) return false;
    if (!lfbounds::canvasFits(loaded.width(), loaded.height())) {
        lfbounds::logRefused("TDrawer", "a picture beyond the canvas memory cap");
        return false;
    }
    m_image = loaded;
    m_undoImage = loaded;
    resizeCanvas(loaded.width(), loaded.height());
    return true;
}

bool TDrawer::saveImage(const QString& localPath, const QByteArray& format) {
    const QByteArray upper = format.toUpper();
    return !localPath.isEmpty() && m_image.save(localPath, upper.isEmpty() ? nullptr : upper.constData());
}

void TDrawer::clearImage() {
    m_undoImage = m_image;
    m_image.fill(Qt::white);
    update();
}

void TDrawer::undo() { restoreUndo(); }

void TDrawer::crop() {
    if (m_tool != Selection) return;
    // Without a marked area there is nothing to keep: a crop then would leave an empty control.
    const int width = m_x2 - m_x1 + 1, height = m_y2 - m_y1 + 1;
    if (!m_hasSelection || width <= 0 || height <= 0) return;
    restoreUndo();
    m_image = m_image.copy(m_x1, m_y1, width, height);
    resizeCanvas(m_image.width(), m_image.height());
    m_hasSelection = false;
}

void TDrawer::paste() {
    const QPixmap pasted = QApplication::clipboard()->pixmap();
    if (pasted.isNull()) return;  // an empty clipboard would leave an empty control
    if (!lfbounds::canvasFits(pasted.width(), pasted.height())) {
        lfbounds::logRefused("TDrawer", "a pasted picture beyond the canvas memory cap");
        return;
    }
    m_image = pasted;
    resizeCanvas(m_image.width(), m_image.height());
}

void TDrawer::setTool(int tool) {
    if (tool >= Selection && tool <= RoundedRectangle) m_tool = tool;
}

void TDrawer::setColors(const QColor& pen, const QColor& brush) {
    m_penColor = pen;
    m_brushColor = brush;
}

QPen TDrawer::drawingPen() const {
    return QPen(m_penColor, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void TDrawer::addText(int x, int y, const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    // The text's box is measured from its corner: a corner beyond any canvas would overflow it.
    x = lfbounds::position(x, "TDrawer", "ZR_DRADDTEXT x");
    y = lfbounds::position(y, "TDrawer", "ZR_DRADDTEXT y");
    if (m_hasSelection) dropSelection();
    m_undoImage = m_image;
    m_shapePending = false;
    QString text = toQString(bytes.constData(), int(bytes.size()));
    // The box is as wide as the widest line plus 2, one line height per "|"-separated line.
    const QFontMetrics metrics(m_textFont);
    int boxWidth = 0, lineWidth = 0, lines = 1;
    for (QChar& c : text) {
        if (c == QLatin1Char('|')) {
            if (boxWidth < lineWidth) boxWidth = lineWidth + 2;
            lineWidth = 0;
            ++lines;
            c = QLatin1Char('\n');
        } else {
            lineWidth += metrics.horizontalAdvance(c);
        }
    }
    if (boxWidth < lineWidth) boxWidth = lineWidth + 2;
    QPainter p(&m_image);
    p.setFont(m_textFont);
    if (m_brushColor.isValid()) {
        p.setPen(QPen(m_brushColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(QBrush(m_brushColor, Qt::SolidPattern));
        p.drawRect(x, y, boxWidth, metrics.height() * lines);
    }
    p.setPen(QPen(m_penColor, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawText(QRect(x, y, 3000, 3000), Qt::TextWordWrap, text);
    p.end();
    update();
}

void TDrawer::mousePressEvent(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    if (e->button() == Qt::RightButton) emit rclicked(x, y);
    if (e->button() != Qt::LeftButton) return;
    emit lclicked(x, y);
    m_lastX = x;
    m_lastY = y;
    if (m_hasSelection) dropSelection();
    m_shapePending = true;
    if (m_tool == Freehand) m_freehandActive = true;
    else m_dragBase = m_image;
}

void TDrawer::mouseMoveEvent(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    if (m_shapePending) {
        // The undo point is the picture before this shape or stroke.
        m_shapePending = false;
        m_undoImage = m_image;
    }
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (m_tool == Freehand) {
        if (!m_freehandActive) return;
        QPainter p(&m_image);
        p.setPen(drawingPen());
        p.drawLine(m_lastX, m_lastY, x, y);
        p.end();
        update();
        m_lastX = x;
        m_lastY = y;
        return;
    }
    const QRect r(QPoint(m_lastX, m_lastY), QPoint(x - 1, y - 1));
    m_image = m_dragBase;
    QPainter p(&m_image);
    if (m_tool == Selection) {
        m_hasSelection = true;
        p.setPen(QPen(Qt::white, 1, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRect(r.translated(1, 1));
    } else {
        p.setPen(drawingPen());
        if (m_brushColor.isValid()) p.setBrush(QBrush(m_brushColor, Qt::SolidPattern));
        switch (m_tool) {
        case Rectangle: p.drawRect(r); break;
        case Line: p.drawLine(m_lastX, m_lastY, x, y); break;
        case Ellipse: p.drawEllipse(r); break;
        case RoundedRectangle: p.drawRoundedRect(r, 25, 25, Qt::RelativeSize); break;
        default: break;
        }
    }
    p.end();
    update();
}

void TDrawer::mouseReleaseEvent(QMouseEvent* e) {
    if (m_hasSelection) {
        m_x1 = m_lastX;
        m_y1 = m_lastY;
        m_x2 = int(e->position().x());
        m_y2 = int(e->position().y());
    }
    if (m_tool == Freehand && e->button() == Qt::LeftButton) m_freehandActive = false;
}

void TDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_image);
}

// ---- TDrawerHook ----

TDrawerHook::TDrawerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TDrawerHook::createWidget() { return new TDrawer(containerWidget()); }

void TDrawerHook::setHasSrvClick(bool on) {
    if (on) setLinked(qobject_cast<TDrawer*>(widget()), &TDrawer::lclicked, this, &TObjectHook::lclick, true);
}

namespace {

// A file the server names, as a local path; empty for an empty or unmappable name.
QString localFile(const tString& serverName) {
    if (serverName.Length() == 0) return {};
    const platform::LocalPath local = platform::mapServerPath(std::string(serverName.c_str(), serverName.Length()));
    return local.error || local.device ? QString() : QString::fromStdString(local.path);
}

void logFileFailure(const char* what, const tString& name) {
    // Always written: a picture that silently failed to load or save is lost work.
    std::string line = std::string("[TDrawer - System can't ") + what + " file: " + name.c_str() + "]\n";
    writeLocalLog(line.c_str(), true);
}

} // namespace

void TDrawerHook::ExecMessage(TReceiveMessage* message) {
    TDrawer* d = drawer();
    switch (message->code) {
    case MESSAGE_ZR_DROPENIMAGE::Code: {
        const tString& name = static_cast<MESSAGE_ZR_DROPENIMAGE*>(message)->file;
        if (d && !d->loadImage(localFile(name))) logFileFailure("load", name);
        break;
    }
    case MESSAGE_ZR_DRSAVEIMAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_DRSAVEIMAGE*>(message);
        if (d && !d->saveImage(localFile(m->file), QByteArray(m->format.c_str(), m->format.Length())))
            logFileFailure("save", m->file);
        break;
    }
    case MESSAGE_ZR_DRRESIZEIMAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_DRRESIZEIMAGE*>(message);
        if (d) d->resizeCanvas(int(m->width), int(m->height));
        break;
    }
    case MESSAGE_ZR_DRCLEARIMAGE::Code:
        if (d) d->clearImage();
        break;
    case MESSAGE_ZR_DRSETFONTTEXT::Code: {
        auto* m = static_cast<MESSAGE_ZR_DRSETFONTTEXT*>(message);
        if (d) d->setTextFont(drawerFont(text8(m->family), int(m->size), m->bold, m->italic, m->underline));
        break;
    }
    case MESSAGE_ZR_DRSETCOLORS::Code: {
        auto* m = static_cast<MESSAGE_ZR_DRSETCOLORS*>(message);
        const uint32_t brush = uint32_t(m->fillColor);
        if (d) d->setColors(protocolColorToQColor(uint32_t(m->penColor)),
                            brush == 0xFFFFFFFFu ? QColor() : protocolColorToQColor(brush));
        break;
    }
    case MESSAGE_ZR_DRSETPENWIDTH::Code:
        if (d) d->setPenWidth(int(static_cast<MESSAGE_ZR_DRSETPENWIDTH*>(message)->width));
        break;
    case MESSAGE_ZR_DRSETTYPE::Code:
        if (d) d->setTool(int(static_cast<MESSAGE_ZR_DRSETTYPE*>(message)->tool));
        break;
    case MESSAGE_ZR_DRADDTEXT::Code: {
        auto* m = static_cast<MESSAGE_ZR_DRADDTEXT*>(message);
        if (d) d->addText(int(m->x), int(m->y), QByteArray(m->text.c_str(), m->text.Length()));
        break;
    }
    case MESSAGE_ZR_DRUNDO::Code:
        if (d) d->undo();
        break;
    case MESSAGE_ZR_DRCROP::Code:
        if (d) d->crop();
        break;
    case MESSAGE_ZR_DRPASTE::Code:
        if (d) d->paste();
        break;
    default: TControlHook::ExecMessage(message);
    }
}
