#include "remote/controls/scrollbox.h"

#include "remote/entry/multiget.h"
#include "remote/entry/tgrid.h"
#include "remote/entry/tget.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace {

// White for the widget's background role in every colour group; nothing when it already is, so
// that the box's filter costs a few reads per event.
void keepWhite(QWidget* w) {
    const QPalette::ColorRole role = w->backgroundRole();
    const QPalette& now = w->palette();
    if (now.color(QPalette::Active, role) == Qt::white && now.color(QPalette::Inactive, role) == Qt::white &&
        now.color(QPalette::Disabled, role) == Qt::white)
        return;
    QPalette p = now;
    p.setColor(role, Qt::white);
    w->setPalette(p);
}

// The accessibility mode of the client (command-line key AC).
bool accessibilityMode() { return qApp && qApp->autoSipEnabled(); }

} // namespace

// ---- the canvas ----

TScrollBoxContainer::TScrollBoxContainer(TScrollBox* box) : QFrame(box), m_box(box) {
    keepWhite(this);
    setAutoFillBackground(true);
}

void TScrollBoxContainer::setAlign(int code) {
    if (TScrollBox* b = m_box.data()) b->stretchContainer(code);
}

// ---- the box ----

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
    keepWhite(viewport());
    m_container = new TScrollBoxContainer(this);
    setWidget(m_container);
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
}

void TScrollBox::addControl(QWidget* control) {
    if (!control || control == m_container) return;
    const QRect g = control->geometry();
    if (m_container->width() < g.x() + g.width()) m_container->resize(g.x() + g.width(), m_container->height());
    if (m_container->height() < g.y() + g.height()) m_container->resize(m_container->width(), g.y() + g.height());
    if (control->parentWidget() != m_container) {
        // Reparenting hides a widget: one that was shown stays shown.
        const bool shown = !control->isHidden();
        control->setParent(m_container);
        if (shown) control->show();
    }
    control->move(g.topLeft());
    control->resize(g.size());
}

void TScrollBox::fitControl(QWidget* control) {
    if (!control) return;
    // Each of these lays the box out again: only when they change anything (a box of many
    // controls fits at every resize of each).
    if (viewportMargins() != QMargins()) setViewportMargins(0, 0, 0, 0);
    const QObjectList& children = m_container->children();
    if (std::none_of(children.begin(), children.end(), [](const QObject* o) { return o->isWidgetType(); }))
        addControl(control);
    const QRect g = control->geometry();
    int w = g.width();
    if (auto* get = qobject_cast<TGet*>(control))
        if (QWidget* button = get->buttonGet()) w += button->width();
    const int width = std::max(m_container->width(), g.x() + w);
    const int height = std::max(m_container->height(), g.y() + g.height());
    if (width > m_container->width() || height > m_container->height()) m_container->resize(width, height);
    updateScrollBarPolicies();
}

void TScrollBox::updateScrollBarPolicies() {
    const Qt::ScrollBarPolicy h = horizontalScrollBarPolicy(), v = verticalScrollBarPolicy();
    if (h != Qt::ScrollBarAlwaysOff) {
        const Qt::ScrollBarPolicy to = width() < m_container->width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        if (to != h) setHorizontalScrollBarPolicy(to);
    }
    if (v != Qt::ScrollBarAlwaysOff) {
        const Qt::ScrollBarPolicy to = height() < m_container->height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        if (to != v) setVerticalScrollBarPolicy(to);
    }
}

void TScrollBox::stretchContainer(int code) {
    m_alignCode = code;
    const QMargins m = contentsMargins();
    const int availableWidth =
        width() - m.left() - m.right() - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    const int availableHeight =
        height() - m.top() - m.bottom() - (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    TScrollBoxContainer* c = m_container;
    switch (code) {
    case 1:
        if (c->height() < height()) c->resize(c->width(), availableHeight);
        break;
    case 2:
    case 64:
    case 132:
        if (c->width() < width()) c->resize(availableWidth, c->height());
        if (c->height() < height()) c->resize(c->width(), availableHeight);
        break;
    case 32:
        if (c->width() < width()) c->resize(availableWidth, c->height());
        break;
    default: break;
    }
}

void TScrollBox::ensureControlVisible(QWidget* control) {
    if (control) ensureWidgetVisible(control, control->width(), control->height());
}

bool TScrollBox::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) return true;
    return QScrollArea::event(e);
}

void TScrollBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        QScrollArea::mouseReleaseEvent(e);
        return;
    }
    // The release may come through the viewport or the canvas: the place is taken in the box.
    const QPoint at = mapFromGlobal(e->globalPosition().toPoint());
    emit rclicked(at.x(), at.y());
}

bool TScrollBox::focusNextPrevChild(bool next) {
    if (!QFrame::focusNextPrevChild(next)) return false;
    if (QWidget* w = focusWidget()) ensureWidgetVisible(w, 50, 50);
    return true;
}

void TScrollBox::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    if (!e->spontaneous()) {
        m_container->hide();
        m_container->show();
    }
}

// ---- the box's hook ----

TScrollBoxHook::TScrollBoxHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TScrollBoxHook::~TScrollBoxHook() {
    for (const QPointer<QWidget>& w : m_watched)
        if (QWidget* child = w.data()) child->removeEventFilter(this);
}

QWidget* TScrollBoxHook::createWidget() { return new TScrollBox(containerWidget()); }

QObject* TScrollBoxHook::object() const {
    if (TScrollBox* b = box()) return b->container();
    return TControlHook::object();
}

void TScrollBoxHook::childEvent(QChildEvent* e) {
    TControlHook::childEvent(e);
    // A hook under construction is no object hook yet: the common creation code delivers the event
    // again once the child's widget is made.
    if (e->type() == QEvent::ChildAdded)
        if (auto* child = qobject_cast<TObjectHook*>(e->child())) takeChild(child);
}

void TScrollBoxHook::takeChild(TObjectHook* child) {
    TScrollBox* b = box();
    if (QWidget* w = child->widget(); w && b) {
        b->addControl(w);
        w->installEventFilter(this);
        m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                       [w](const QPointer<QWidget>& p) { return p.isNull() || p.data() == w; }),
                        m_watched.end());
        m_watched.emplace_back(w);
        if (auto* get = qobject_cast<TGet*>(w)) get->setScrollBox(b);
        else if (auto* memo = qobject_cast<TCustomMultiGet*>(w)) memo->setScrollBox(b);
    }
    connect(child, &TObjectHook::onSetBounds, this, &TScrollBoxHook::doOnSetBounds, Qt::UniqueConnection);
}

void TScrollBoxHook::doOnSetBounds(TObjectHook* hook) {
    TScrollBox* b = box();
    if (QWidget* w = hook ? hook->widget() : nullptr; w && b) b->fitControl(w);
}

bool TScrollBoxHook::eventFilter(QObject* watched, QEvent* e) {
    TScrollBox* b = box();
    if (!b) return false;
    if (b->stretchPending() && b->verticalScrollBar()->isVisible()) {
        b->clearStretchPending();
        b->stretchContainer(b->alignCode());
    }
    const QEvent::Type type = e->type();
    if (type == QEvent::Resize && watched != b) {
        if (!watched->isWidgetType()) return false;
        b->fitControl(static_cast<QWidget*>(watched));
    } else if (type != QEvent::Destroy && type != QEvent::Leave) {
        keepWhite(b->viewport());
    }
    if (type == TScrollBoxEnsureVisibleEvent::kType && accessibilityMode()) {
        QWidget* w = static_cast<TScrollBoxEnsureVisibleEvent*>(e)->widget();
        if (!w) return false;
        b->ensureWidgetVisible(w, w->width(), w->height());
        return true;
    }
    return false;
}

void TScrollBoxHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TScrollBox* b = box();
    switch (message->code) {
    case MESSAGE_ZR_SETSTYLE::Code: {
        if (!b) break;
        const int32_t style = static_cast<MESSAGE_ZR_SETSTYLE*>(message)->style;
        b->setVerticalScrollBarPolicy(style & 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        b->setHorizontalScrollBarPolicy(style & 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (!(style & 4)) b->setFrameStyle(QFrame::NoFrame);
        break;
    }
    case MESSAGE_ZR_SCROLLBOXRESET::Code:
        if (b) {
            b->horizontalScrollBar()->setValue(0);
            b->verticalScrollBar()->setValue(0);
        }
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- the scroll area ----

TScrollArea::TScrollArea(QWidget* parent) : QScrollArea(parent) {
    verticalScrollBar()->installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
}

void TScrollArea::fitWidth() {
    QWidget* content = widget();
    if (m_fitting || !content) return;
    // The content's own width is the one it has unless this area gave it: taking the bar off the
    // width this area gave would narrow a wide content by the bar at every fitting.
    if (content != m_sized.data() || content->width() != m_fittedWidth) {
        m_sized = content;
        m_ownWidth = content->width();
    }
    m_fitting = true;
    content->setUpdatesEnabled(false);
    int area = width();
    if (verticalScrollBar()->isVisible()) area -= verticalScrollBar()->width() + 1;
    m_fittedWidth = std::max(m_ownWidth, area);
    content->resize(m_fittedWidth, content->height());
    m_fitting = false;
    content->setUpdatesEnabled(true);
}

void TScrollArea::setTracking(bool on) {
    m_tracking = on;
    if (!on) m_panning = false;
}

void TScrollArea::setDragBlocked(bool on) {
    m_dragBlocked = on;
    if (on) m_panning = false;
}

void TScrollArea::resizeEvent(QResizeEvent* e) {
    fitWidth();
    QScrollArea::resizeEvent(e);
}

bool TScrollArea::eventFilter(QObject* watched, QEvent* e) {
    QWidget* content = widget();
    if (content) {
        QScrollBar* bar = verticalScrollBar();
        const QEvent::Type type = e->type();
        if ((watched == content && (type == QEvent::ChildAdded || type == QEvent::Resize)) ||
            (watched == bar && type == QEvent::Show))
            fitWidth();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseMove;
        if (mouse && watched != bar && m_tracking && !m_dragBlocked) {
            auto* m = static_cast<QMouseEvent*>(e);
            const bool keep = type != QEvent::MouseMove || m_panning;
            if (type == QEvent::MouseButtonPress) m_panning = true;
            else if (type == QEvent::MouseButtonRelease) m_panning = false;
            else if (m_panning) {
                const QPointF now = m->globalPosition();
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(m_lastGlobal.x() - now.x()));
                bar->setValue(bar->value() + int(m_lastGlobal.y() - now.y()));
            }
            if (keep) {
                m_lastGlobal = m->globalPosition();
                e->accept();
            }
        }
    }
    return QScrollArea::eventFilter(watched, e);
}

void TScrollArea::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    // A grid moved through with the keyboard scrolls itself into view: the area stays where it was.
    auto* grid = qobject_cast<TGrid*>(QApplication::focusWidget());
    if (!grid || !grid->isKeyNavigating()) return;
    grid->setKeyNavigating(false);
    if (dx != 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// ---- the area's hook ----

TScrollAreaHook::TScrollAreaHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

QWidget* TScrollAreaHook::createWidget() {
    auto* a = new TScrollArea(containerWidget());
    a->setFrameStyle(QFrame::NoFrame);
    return a;
}

void TScrollAreaHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TScrollArea* a = area();
    switch (message->code) {
    case MESSAGE_ZR_SCROLLAREASETFRAME::Code: {
        TTerminalMessageHook* session = terminalHook();
        const uint16_t id = uint16_t(static_cast<MESSAGE_ZR_SCROLLAREASETFRAME*>(message)->frameId);
        auto* hook = session ? qobject_cast<TObjectHook*>(session->findObjectHook(id)) : nullptr;
        QWidget* content = hook ? hook->widget() : nullptr;
        if (!a || !content || content == a->widget()) break;
        // The former content belongs to its own hook: it is handed back, not deleted.
        if (QWidget* old = a->takeWidget()) {
            old->removeEventFilter(a);
            old->hide();
            old->setParent(a->parentWidget());
        }
        a->setWidget(content);
        content->installEventFilter(a);
        break;
    }
    case MESSAGE_ZR_TSCROLLBOXSETTRACKING::Code:
        if (a) a->setTracking(static_cast<MESSAGE_ZR_TSCROLLBOXSETTRACKING*>(message)->tracking);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- registration ----

void registerScrollBoxHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESCROLLBOX::Code, hookCreator<TScrollBoxHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESCROLLAREA::Code, hookCreator<TScrollAreaHook>());
}
