#include "remote/controls/paintpanel.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/controls/scrollbox.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

#include <QApplication>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// "id;rest" texts of the shape messages: the id before the first ';', the rest after it.
struct IdText {
    int32_t id;
    QString rest;
};
IdText splitId(const QString& text) {
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    if (semi < 0) return {paintInteger(text), QString()};
    return {paintInteger(QStringView(text).first(semi)), text.mid(semi + 1)};
}

}  // namespace

TPaintPanel::TPaintPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TPaintPanel::blinker);
}

TPaintPanel::~TPaintPanel() = default;

// The scroll area whose content this panel is (the area names its content after the panel is
// made, so it is looked up when needed).
TScrollArea* TPaintPanel::scrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<TScrollArea*>(w)) return area->widget() == this ? area : nullptr;
    return nullptr;
}

void TPaintPanel::tellScrollArea(bool held) {
    if (TScrollArea* area = scrollArea()) area->setDragBlocked(held);
}

PaintBuildContext TPaintPanel::buildContext() {
    PaintBuildContext c;
    c.hintPen = m_blackPen;
    c.hintBrush = m_whiteBrush;
    c.plainPen = m_transparentPen;
    c.plainBrush = m_transparentBrush;
    c.loadImage = [this](const QString& file) {
        // No name: an empty image, as for a file that cannot be read.
        m_images.push_back(file.isEmpty() ? QImage() : QImage(file));
        return int(m_images.size() - 1);
    };
    return c;
}

void TPaintPanel::addShape(const QString& record) {
    m_record.parse(record);
    const int32_t id = m_record.integer(PaintKey::Id);
    // Records sent again must not grow the set: what blinks is the same.
    if (m_record[PaintKey::IsBlinker] == QLatin1String("1")) addBlinker(id);
    if (!m_record[PaintKey::CrossColor].isEmpty() && !m_crossPen) m_crossPen = QPen(QColor(m_record[PaintKey::CrossColor]));
    if (!m_record[PaintKey::CrossPosition].isEmpty()) m_crossMode = m_record.integer(PaintKey::CrossPosition);
    std::unique_ptr<TPaintShape> shape = buildPaintShape(m_record, buildContext());
    if (!shape) return;
    if (shapeById(shape->id)) {
        addPart(std::move(shape));
    } else {
        ++m_shapeIds[shape->id];
        m_shapes.push_back(std::move(shape));
    }
    sceneChanged();
}

void TPaintPanel::applyCommand(const QString& command) {
    const PaintCommand c = paintCommand(command);
    switch (c.kind) {
    case PaintCommand::CrossColor:
        if (!m_crossPen) m_crossPen = QPen(QColor(c.value));
        break;
    case PaintCommand::CrossPosition: m_crossMode = paintInteger(c.value); break;
    case PaintCommand::AntiAlias: m_antialiasing = paintInteger(c.value) != 0; break;
    case PaintCommand::None: break;
    }
}

void TPaintPanel::setCrossColor(const QString& colour) { m_crossPen = QPen(QColor(colour)); }

void TPaintPanel::addPart(std::unique_ptr<TPaintShape> part) {
    m_partsById[part->id].push_back(part.get());
    m_parts.push_back(std::move(part));
}

const std::vector<TPaintShape*>* TPaintPanel::partsOf(int32_t id) const {
    auto it = m_partsById.find(id);
    return it == m_partsById.end() ? nullptr : &it->second;
}

void TPaintPanel::dropParts(int32_t id) {
    auto it = m_partsById.find(id);
    if (it == m_partsById.end()) return;
    for (TPaintShape* p : it->second) forget(p);
    m_partsById.erase(it);
    std::erase_if(m_parts, [id](const std::unique_ptr<TPaintShape>& p) { return p->id == id; });
}

TPaintShape* TPaintPanel::shapeById(int32_t id) const {
    if (!m_shapeIds.contains(id)) return nullptr;
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it)
        if ((*it)->id == id) return it->get();
    return nullptr;
}

int TPaintPanel::positionOf(const TPaintShape* s) const {
    for (size_t i = m_shapes.size(); i-- > 0;)
        if (m_shapes[i].get() == s) return int(i);
    return -1;
}

int TPaintPanel::shapeAt(QPoint p) const {
    int container = -1;
    for (size_t i = m_shapes.size(); i-- > 0;) {
        const TPaintShape& s = *m_shapes[i];
        if (!s.contains(p)) continue;
        if (!s.isContainer) return int(i);
        container = int(i);  // the lowest container under the point wins
    }
    for (auto it = m_parts.rbegin(); it != m_parts.rend(); ++it)
        if ((*it)->contains(p)) return positionOf(shapeById((*it)->id));
    return container;
}

int TPaintPanel::containerAt(QPoint p) const {
    for (size_t i = m_shapes.size(); i-- > 0;)
        if (m_shapes[i]->isContainer && m_shapes[i]->contains(p)) return int(i);
    return -1;
}

void TPaintPanel::sceneChanged() {
    // A held shape is drawn over a picture of the rest: the picture is out of date now.
    if (m_dragged) m_cachePending = true;
    update();
}

void TPaintPanel::forget(const TPaintShape* s) {
    if (s == m_dragged) endDrag();
    if (s == m_marked) m_marked = nullptr;
    if (s == m_hoverFill) m_hoverFill = nullptr;
}

void TPaintPanel::endDrag() {
    m_dragged = nullptr;
    m_draggedPosition = -1;
    tellScrollArea(false);
}

void TPaintPanel::setShapePosition(int32_t id, int x, int y) {
    TPaintShape* s = shapeById(id);
    if (!s) return;
    const int dx = x - paintTruncated(s->left), dy = y - paintTruncated(s->top);
    s->left = x;
    s->top = y;
    if (s->type == PaintText) s->textRect.moveTopLeft(QPoint(x + (s->hint ? 2 : 0), y));
    if (const auto* parts = partsOf(id))
        for (TPaintShape* p : *parts) p->moveBy(dx, dy);
    const int at = positionOf(s);
    std::rotate(m_shapes.begin() + at, m_shapes.begin() + at + 1, m_shapes.end());
    if (m_dragged) m_draggedPosition = positionOf(m_dragged);
    sceneChanged();
}

void TPaintPanel::setShapeVisible(int32_t id, bool visible) {
    if (TPaintShape* s = shapeById(id)) {
        s->visible = visible;
        sceneChanged();
    }
}

void TPaintPanel::setImageSize(int32_t id, int width, int height) {
    TPaintShape* old = shapeById(id);
    if (!old || old->type != PaintImage) return;
    auto s = std::make_unique<TPaintShape>();
    s->id = old->id;
    s->type = old->type;
    s->left = old->left;
    s->top = old->top;
    s->visible = old->visible;
    s->canMove = old->canMove;
    s->canMark = old->canMark;
    s->canDeform = old->canDeform;
    s->isContainer = old->isContainer;
    s->toolTip = old->toolTip;
    s->imageIndex = old->imageIndex;
    s->imageWidth = width;
    s->imageHeight = height;
    s->outline.addRect(0, 0, width, height);
    dropParts(id);
    forget(old);
    m_shapes.erase(m_shapes.begin() + positionOf(old));
    m_shapes.push_back(std::move(s));
    sceneChanged();
}

void TPaintPanel::removeShape(int32_t id) {
    TPaintShape* s = shapeById(id);
    if (!s) return;
    dropParts(id);
    forget(s);
    m_shapes.erase(m_shapes.begin() + positionOf(s));
    if (--m_shapeIds[id] == 0) m_shapeIds.erase(id);
    sceneChanged();
}

void TPaintPanel::clearAll() {
    m_blinkTimer.stop();
    m_blinkSet.clear();
    m_blinkIds.clear();
    if (m_dragged) endDrag();
    m_marked = nullptr;
    m_hoverFill = nullptr;
    m_partsById.clear();
    m_parts.clear();
    m_shapes.clear();
    m_shapeIds.clear();
    m_images.clear();
    update();
}

void TPaintPanel::setScale(double scale) {
    m_scale = std::isfinite(scale) ? scale : 0;
    sceneChanged();
}

void TPaintPanel::setBlinking(int milliseconds) {
    if (milliseconds == 0) {
        m_blinkTimer.stop();
        m_blinkVisible = false;
        blinker();
        return;
    }
    m_blinkTimer.start(std::max(milliseconds, 500));
}

void TPaintPanel::addBlinker(int32_t id) {
    if (m_blinkIds.insert(id).second) m_blinkSet.push_back(id);
}

void TPaintPanel::insertBlinker(int32_t id) { addBlinker(id); }

void TPaintPanel::deleteBlinker(int32_t id) {
    if (m_blinkIds.erase(id)) std::erase(m_blinkSet, id);
    setShapeVisible(id, true);
}

void TPaintPanel::blinker() {
    m_blinkVisible = !m_blinkVisible;
    if (!m_blinkIds.empty())
        for (auto& s : m_shapes)
            if (m_blinkIds.count(s->id)) s->visible = m_blinkVisible;
    if (m_dragged) m_cachePending = true;
    repaint();
}

bool TPaintPanel::saveToPng(int x, int y, int width, int height, const QString& file) {
    // The part is a picture of its own size: one beyond the canvas cap is refused, and its corner
    // stays within a widget's reach (the rectangle's arithmetic stays within an int).
    if (width < 0 || height < 0 || !lfbounds::canvasFits(width, height)) {
        lfbounds::logRefused("TPaintPanel", "ZR_PPSAVETOPNG of a part beyond the canvas cap");
        return false;
    }
    x = lfbounds::position(x, "TPaintPanel", "ZR_PPSAVETOPNG x");
    y = lfbounds::position(y, "TPaintPanel", "ZR_PPSAVETOPNG y");
    // A fresh image starts fully transparent: the scene is drawn over nothing.
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, m_antialiasing);
        drawScene(p, nullptr);
    }
    QPixmap pixmap = QPixmap::fromImage(image.copy(x, y, width, height));
    if (m_transparentExport) pixmap.setMask(pixmap.createHeuristicMask(true));
    const QString path = paintImageFile(file);
    if (pixmap.save(path, "PNG")) return true;
    writeLogWarning(("The paint panel could not write the image " + path.toStdString()).c_str());
    return false;
}

// ---- painting ----

void TPaintPanel::applyScale(QPainter& painter) const {
    if (m_scale != 0) painter.setTransform(QTransform::fromScale(m_scale, m_scale));
}

void TPaintPanel::drawShape(QPainter& p, const TPaintShape& s) const {
    p.save();
    if (s.type == PaintText) {
        // The box and the text turn together about the shape's origin.
        p.translate(s.left, s.top);
        p.setPen(s.boxPen);
        p.setBrush(s.boxBrush);
        if (s.rotation != 0) p.rotate(s.rotation);
        p.drawPath(s.outline);
        p.translate(-s.left, -s.top);
        p.setPen(s.pen);
        p.setFont(s.font);
        p.drawText(s.textRect, int(s.alignment | Qt::AlignTop), s.text);
    } else if (s.type == PaintImage) {
        if (s.imageIndex >= 0 && size_t(s.imageIndex) < m_images.size()) {
            const QImage& image = m_images[size_t(s.imageIndex)];
            if (s.imageWidth > 0) p.drawImage(QRectF(s.left, s.top, s.imageWidth, s.imageHeight), image);
            else p.drawImage(QPointF(s.left, s.top), image);
        }
    } else {
        p.translate(s.left, s.top);
        p.setPen(s.pen);
        const std::optional<QGradient>& fill = s.state != 1 || s.hovered ? s.hoverFill : s.fill;
        if (fill) p.setBrush(QBrush(*fill));
        p.drawPath(s.outline);
    }
    p.restore();
}

void TPaintPanel::drawWithParts(QPainter& p, const TPaintShape& s) const {
    drawShape(p, s);
    if (const auto* parts = partsOf(s.id))
        for (const TPaintShape* part : *parts) drawShape(p, *part);
}

void TPaintPanel::drawScene(QPainter& p, const TPaintShape* skip) const {
    for (const auto& s : m_shapes)
        if (s->visible && s.get() != skip) drawWithParts(p, *s);
}

void TPaintPanel::paintEvent(QPaintEvent*) {
    if (m_dragged && !m_dragged->visible) return;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, m_antialiasing);
    if (!m_dragged) {
        applyScale(p);
        drawScene(p, nullptr);
        return;
    }
    if (m_cachePending || m_cache.size() != size()) {
        m_cachePending = false;
        m_cache = QImage(size(), QImage::Format_RGB32);  // opaque: drawn by plain copies
        m_cache.fill(Qt::white);
        QPainter c(&m_cache);
        c.setRenderHint(QPainter::Antialiasing, m_antialiasing);
        applyScale(c);
        drawScene(c, m_dragged);
    }
    p.drawImage(0, 0, m_cache);
    applyScale(p);
    drawWithParts(p, *m_dragged);
    if (m_crossPen) {
        const double factor = m_scale != 0 ? m_scale : 1;
        p.setPen(*m_crossPen);
        p.drawLine(QLineF(0, m_crossPosition.y(), width() / factor, m_crossPosition.y()));
        p.drawLine(QLineF(m_crossPosition.x(), 0, m_crossPosition.x(), height() / factor));
    }
}

// ---- the pointer ----

QPoint TPaintPanel::canvasPoint(QPointF at) const {
    if (m_scale == 0) return QPoint(paintTruncated(at.x()), paintTruncated(at.y()));
    return QPoint(paintTruncated(at.x() / m_scale), paintTruncated(at.y() / m_scale));
}

void TPaintPanel::mousePressEvent(QMouseEvent* e) {
    const QPoint p = canvasPoint(e->position());
    if (e->button() == Qt::RightButton) {
        const int at = shapeAt(p);
        if (at >= 0 && !m_dragged) emit rclicked(p.x(), p.y(), m_shapes[size_t(at)]->id);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    const int at = shapeAt(p);
    if (at < 0) return;
    const int container = containerAt(p);
    TPaintShape* s = m_shapes[size_t(at)].get();
    if (s->canMove) {
        tellScrollArea(true);
        setCursor(Qt::ClosedHandCursor);
        m_dragged = s;
        m_lastDrag = m_pressPosition = p;
        std::rotate(m_shapes.begin() + at, m_shapes.begin() + at + 1, m_shapes.end());
        m_draggedPosition = int(m_shapes.size()) - 1;
        m_draggedId = s->id;
        // The start container is compared with list positions after the shape went on top.
        s->startContainer = container > at ? container - 1 : container;
        m_cachePending = true;
    } else {
        tellScrollArea(false);
    }
    emit wclicked(p.x(), p.y(), s->id, container == -1 ? 0 : container);
}

void TPaintPanel::dragTo(QPoint p) {
    const int dx = p.x() - m_lastDrag.x(), dy = p.y() - m_lastDrag.y();
    m_dragged->moveBy(dx, dy);
    m_lastDrag = p;
    if (m_crossMode == 1) m_crossPosition = QPoint(paintTruncated(m_dragged->left), paintTruncated(m_dragged->top));
    if (const auto* parts = partsOf(m_dragged->id))
        for (TPaintShape* part : *parts) part->moveBy(dx, dy);
    update();
}

void TPaintPanel::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = canvasPoint(e->position());
    const bool held = m_dragged != nullptr;
    if (held) dragTo(p);
    tellScrollArea(held);
    if (m_crossMode == 0) m_crossPosition = p;
}

void TPaintPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_dragged) return;
    const QPoint p = canvasPoint(e->position());
    setCursor(Qt::OpenHandCursor);
    const int container = containerAt(p);
    m_dropContainer = container;
    const int32_t target = container == -1 ? 0 : m_shapes[size_t(container)]->id;
    QPointer<TPaintPanel> self(this);
    if (m_releaseReporting || (container != -1 && container != m_dragged->startContainer)) {
        emit lclicked(p.x(), p.y(), m_draggedId, target);
        // The report may have brought messages that took the shape away.
        if (!self || !m_dragged) return;
        dragTo(p);
    } else if (container != -1 && m_dragged->canDeform) {
        dragTo(p);
    } else {
        dragTo(m_pressPosition);  // back where it was pressed
    }
    endDrag();
}

void TPaintPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = canvasPoint(e->position());
    const int at = shapeAt(p);
    if (at >= 0) emit lclicked(p.x(), p.y(), m_shapes[size_t(at)]->id, -1);
}

void TPaintPanel::hover(QPoint p) {
    const int at = shapeAt(p);
    TPaintShape* previous = m_marked;
    if (at < 0) {
        if (m_hoverFill) m_hoverFill->hovered = false;
        if (m_marked) {
            m_marked->state = 1;
            m_marked = nullptr;
            update();
        }
        return;
    }
    TPaintShape* s = m_shapes[size_t(at)].get();
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (s->canMark) cursor = Qt::PointingHandCursor;
    if (s->canMove) cursor = Qt::OpenHandCursor;
    if (m_dragged) cursor = Qt::ClosedHandCursor;
    setCursor(cursor);
    bool due = false;
    if (m_marked && m_marked != s) {
        m_marked->state = 1;
        due = true;
    }
    if (!s->isContainer && s->hoverFill) {
        s->hovered = true;
        if (previous && previous != s) previous->hovered = false;
        m_hoverFill = s;
        if (s != previous) update();
    }
    if (!s->canMark) {
        m_marked = s;
    } else if (!s->isContainer && m_marked != s) {
        m_marked = s;
        s->state = 2;
        due = true;
    }
    if (due && previous && !m_dragged && (previous->canMark || (m_marked && m_marked->canMark))) update();
}

void TPaintPanel::leave() {
    if (!m_hoverFill) return;
    m_hoverFill->hovered = false;
    m_hoverFill = nullptr;
    update();
}

bool TPaintPanel::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        const int at = shapeAt(canvasPoint(help->pos()));
        // An empty tip hides the one showing.
        QToolTip::showText(help->globalPos(), at >= 0 ? m_shapes[size_t(at)]->toolTip : QString(), this);
        return true;
    }
    case QEvent::HoverMove: hover(canvasPoint(static_cast<QHoverEvent*>(e)->position())); break;
    case QEvent::HoverLeave: leave(); break;
    default: break;
    }
    return QWidget::event(e);
}

// ---- the hook ----

TPaintPanelHook::TPaintPanelHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TPaintPanelHook::createWidget() { return new TPaintPanel(containerWidget()); }

void TPaintPanelHook::connectSignals() {
    TControlHook::connectSignals();
    TPaintPanel* p = panel();
    if (!p) return;
    connect(p, &TPaintPanel::lclicked, this, &TPaintPanelHook::lclick_pp, Qt::UniqueConnection);
    connect(p, &TPaintPanel::wclicked, this, &TPaintPanelHook::lclick, Qt::UniqueConnection);
    connect(p, &TPaintPanel::rclicked, this, &TPaintPanelHook::rclick_pp, Qt::UniqueConnection);
}

void TPaintPanelHook::setHasSrvClick(bool) {}

void TPaintPanelHook::lclick(zrint x, zrint y, zrint id, zrint extra) { lclick_pp(x, y, id, extra); }

void TPaintPanelHook::report(TSendMessage* message) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    flushFocusedValue();
    SendMessage(message);
    QApplication::restoreOverrideCursor();
}

void TPaintPanelHook::lclick_pp(zrint x, zrint y, zrint id, zrint extra) {
    TPaintPanel* p = panel();
    const QPoint press = p ? p->pressPosition() : QPoint();
    auto* m = new MESSAGE_ZR_PPLCLICK(objectId());
    m->x = x;
    m->y = y;
    m->shapeId = id;
    m->clickValue = extra;
    m->x2 = x;
    m->y2 = y;
    m->pressX = press.x();
    m->pressY = press.y();
    report(m);
}

void TPaintPanelHook::rclick_pp(zrint x, zrint y, zrint id) {
    auto* m = new MESSAGE_ZR_PPRCLICK(objectId());
    m->x = x;
    m->y = y;
    m->shapeId = id;
    report(m);
}

void TPaintPanelHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TPaintPanel* p = panel();
    if (!p) {
        TControlHook::ExecMessage(message);
        return;
    }
    auto text = [](const tString& s) { return toQString(s); };
    switch (message->code) {
    case MESSAGE_ZR_PPADDSHAPE::Code: p->addShape(text(static_cast<MESSAGE_ZR_PPADDSHAPE*>(message)->shape)); break;
    case MESSAGE_ZR_PPSAVETOPNG::Code: {
        auto* m = static_cast<MESSAGE_ZR_PPSAVETOPNG*>(message);
        p->saveToPng(m->x, m->y, m->width, m->height, text(m->file));
        break;
    }
    case MESSAGE_ZR_PPSETPOSITION::Code: {
        auto* m = static_cast<MESSAGE_ZR_PPSETPOSITION*>(message);
        p->setShapePosition(m->shapeId, m->x, m->y);
        break;
    }
    case MESSAGE_ZR_PPSETVISIBLE::Code: {
        auto* m = static_cast<MESSAGE_ZR_PPSETVISIBLE*>(message);
        p->setShapeVisible(m->shapeId, m->visible);
        break;
    }
    case MESSAGE_ZR_PPADDCOMMAND::Code: p->applyCommand(text(static_cast<MESSAGE_ZR_PPADDCOMMAND*>(message)->command)); break;
    case MESSAGE_ZR_TPPCLEARALL::Code: p->clearAll(); break;
    case MESSAGE_ZR_TPPDEFINESCALE::Code: p->setScale(static_cast<MESSAGE_ZR_TPPDEFINESCALE*>(message)->scale); break;
    case MESSAGE_ZR_TPPDEFINERELEASEBUTTON::Code:
        p->setReleaseReporting(static_cast<MESSAGE_ZR_TPPDEFINERELEASEBUTTON*>(message)->releaseButton);
        break;
    case MESSAGE_ZR_TPPSETIMAGESIZE::Code: {
        const QStringList items = text(static_cast<MESSAGE_ZR_TPPSETIMAGESIZE*>(message)->size).split(QLatin1Char(';'));
        auto item = [&](int i) { return i < items.size() ? paintInteger(items[i]) : 0; };
        p->setImageSize(item(0), item(1), item(2));
        break;
    }
    case MESSAGE_ZR_TPPDEFTRANSPBACK::Code:
        p->setTransparentExport(static_cast<MESSAGE_ZR_TPPDEFTRANSPBACK*>(message)->transparent);
        break;
    case MESSAGE_ZR_TPPBLINKER::Code: p->setBlinking(static_cast<MESSAGE_ZR_TPPBLINKER*>(message)->period); break;
    case MESSAGE_ZR_TPPINSERTBLINKER::Code: p->insertBlinker(static_cast<MESSAGE_ZR_TPPINSERTBLINKER*>(message)->shapeId); break;
    case MESSAGE_ZR_TPPDELETEBLINKER::Code: p->deleteBlinker(static_cast<MESSAGE_ZR_TPPDELETEBLINKER*>(message)->shapeId); break;
    case MESSAGE_ZR_TPPSETTOOLTIP::Code: {
        QString tip = text(static_cast<MESSAGE_ZR_TPPSETTOOLTIP*>(message)->tooltip);
        const IdText t = splitId(tip.replace(QLatin1Char('|'), QLatin1Char('\n')));
        if (TPaintShape* s = p->shapeById(t.id)) s->toolTip = t.rest;
        break;
    }
    case MESSAGE_ZR_TPPDEFINEGRADIENT::Code:
    case MESSAGE_ZR_TPPDEFGRADHOV::Code: {
        // Both messages carry one text field.
        const QString raw = message->code == MESSAGE_ZR_TPPDEFINEGRADIENT::Code
                                ? text(static_cast<MESSAGE_ZR_TPPDEFINEGRADIENT*>(message)->gradient)
                                : text(static_cast<MESSAGE_ZR_TPPDEFGRADHOV*>(message)->gradient);
        const IdText t = splitId(raw);
        TPaintShape* s = p->shapeById(t.id);
        if (!s) break;
        (message->code == MESSAGE_ZR_TPPDEFINEGRADIENT::Code ? s->fill : s->hoverFill) = TPaintPanel::parseGradient(t.rest);
        p->sceneChanged();
        break;
    }
    case MESSAGE_ZR_TPPSETCANMOVE::Code:
    case MESSAGE_ZR_TPPSETCANDEFORM::Code: {
        const bool move = message->code == MESSAGE_ZR_TPPSETCANMOVE::Code;
        const IdText t = splitId(move ? text(static_cast<MESSAGE_ZR_TPPSETCANMOVE*>(message)->canMove)
                                      : text(static_cast<MESSAGE_ZR_TPPSETCANDEFORM*>(message)->canDeform));
        TPaintShape* s = p->shapeById(t.id);
        if (!s) break;
        (move ? s->canMove : s->canDeform) = (paintInteger(t.rest) & 0xFF) != 0;
        p->sceneChanged();
        break;
    }
    case MESSAGE_ZR_TPPDELETEITEM::Code: p->removeShape(static_cast<MESSAGE_ZR_TPPDELETEITEM*>(message)->shapeId); break;
    case MESSAGE_ZR_PPCOMMCCOLOR::Code: p->setCrossColor(text(static_cast<MESSAGE_ZR_PPCOMMCCOLOR*>(message)->color)); break;
    case MESSAGE_ZR_PPCOMMCPOS::Code: p->setCrossMode(static_cast<MESSAGE_ZR_PPCOMMCPOS*>(message)->position); break;
    case MESSAGE_ZR_PPCOMMANTIALIAS::Code: p->setAntialiasing(static_cast<MESSAGE_ZR_PPCOMMANTIALIAS*>(message)->antialias); break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void registerPaintPanelHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPAINTPANEL::Code, hookCreator<TPaintPanelHook>());
}
