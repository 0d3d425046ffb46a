#include "remote/controls/tsay.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"
#include "remote/utils/accessible.h"
#include "remote/windows/tbitmap.h"

#include <QChildEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>

#include <utility>
#include <vector>

// ---- TSay ----

TSay::TSay(QWidget* parent) : QLabel(parent) {
    m_background = palette().color(QPalette::Window);
    setWordWrap(true);
    m_transparent = true;
    applyTransparency();
}

void TSay::applyTransparency() {
    if (m_transparent) {
        // Plain text: a transparent label is often laid over other controls, where markup in a
        // server text must not turn into links or layout.
        setTextFormat(Qt::PlainText);
        setAutoFillBackground(false);
        stackUnderSiblings();
        // Painted at the next pass of the event loop, with whatever else changed: an immediate paint
        // walks every sibling of the label's window, so each label of a window of thousands cost
        // more than the one before.
        update();
    } else {
        setTextFormat(Qt::AutoText);
        setAutoFillBackground(true);
    }
}

namespace {

// The siblings a label of one parent may go under: every child widget of the parent but the labels
// and the pictures, kept by watching the parent's children come and go. A label's place is then
// found among these alone: a walk over every child of the window cost each label of a window of
// thousands of labels more than the one before.
class StackingSiblings : public QObject {
public:
    static StackingSiblings* of(QWidget* parent) {
        auto it = registry().find(parent);
        return it != registry().end() ? *it : new StackingSiblings(parent);
    }
    ~StackingSiblings() override { registry().remove(m_parent); }

    // The lowest of the parent's children (in stacking order) that a label over `rect` goes under:
    // a visible or hidden child widget other than a label or a picture whose rectangle meets it.
    QWidget* lowestMeeting(const QWidget* label, const QRect& rect) {
        classifyPending();
        m_meeting.clear();
        for (QWidget* w : std::as_const(m_candidates))
            if (w != label && !w->isWindow() && w->geometry().intersects(rect)) m_meeting.push_back(w);
        if (m_meeting.size() < 2) return m_meeting.empty() ? nullptr : m_meeting.front();
        // Several: the first of them in the children list, which is in stacking order (the lowest
        // first). Only a label over two controls or more looks into it, and up to the lowest only.
        const QObjectList& children = m_parent->children();
        const QObject* const* child = children.constData();
        for (qsizetype i = 0, n = children.size(); i < n; ++i)
            for (QWidget* w : m_meeting)
                if (child[i] == w) return w;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_parent) {
            if (e->type() == QEvent::ChildAdded) {
                // Its class is known only once it is made: it is looked at when a label next asks.
                QObject* child = static_cast<QChildEvent*>(e)->child();
                if (child->isWidgetType()) m_pending.push_back(child);
            } else if (e->type() == QEvent::ChildRemoved) {
                // (a child being destroyed is no widget any more: it is known by its address alone)
                m_candidates.remove(static_cast<QChildEvent*>(e)->child());
            }
        }
        return false;
    }

private:
    explicit StackingSiblings(QWidget* parent) : QObject(parent), m_parent(parent) {
        registry().insert(parent, this);
        for (QObject* child : parent->children())
            if (child->isWidgetType()) m_pending.push_back(child);
        parent->installEventFilter(this);
    }
    // Made once and never freed: a window freed after the program's statics still finds it.
    static QHash<const QWidget*, StackingSiblings*>& registry() {
        static auto* parents = new QHash<const QWidget*, StackingSiblings*>;
        return *parents;
    }
    void classifyPending() {
        for (const QPointer<QObject>& child : m_pending) {
            auto* w = qobject_cast<QWidget*>(child.data());
            if (!w || w->parent() != m_parent) continue;
            const QMetaObject* type = w->metaObject();
            if (type != &TSay::staticMetaObject && type != &TBitmap::staticMetaObject) m_candidates.insert(w, w);
        }
        m_pending.clear();
    }

    QWidget* m_parent;
    std::vector<QPointer<QObject>> m_pending;  // children not yet looked at
    QHash<QObject*, QWidget*> m_candidates;
    std::vector<QWidget*> m_meeting;  // the candidates over the label in hand
};

}  // namespace

void TSay::stackUnderSiblings() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    // Stacked under each overlapping sibling from the top down, the label ends just under the
    // lowest of them: that one move is made.
    if (QWidget* lowest = StackingSiblings::of(parent)->lowestMeeting(this, geometry())) stackUnder(lowest);
}

void TSay::setBackgroundColor(const QColor& colour) {
    m_background = colour;
    QPalette p = palette();
    p.setColor(QPalette::All, backgroundRole(), colour);
    setPalette(p);
    update();
}

void TSay::setForegroundColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::All, foregroundRole(), colour);
    setPalette(p);
    m_foreground = colour;
}

void TSay::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) emit clicked();
    else if (e->button() == Qt::RightButton) emit rclicked(at.x(), at.y());
}

void TSay::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit dlbclicked();
}

// ---- TSayAccessible ----

TSayAccessible::TSayAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

QString TSayAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value || t == QAccessible::Help)
        if (auto* say = qobject_cast<QLabel*>(widget())) return say->text();
    return QAccessibleWidget::text(t);
}

// ---- TSayHook ----

TSayHook::TSayHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session) : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TSay* TSayHook::label() const { return qobject_cast<TSay*>(m_widget.data()); }

QWidget* TSayHook::createWidget() { return new TSay(containerWidget()); }

void TSayHook::ExecMessage(TReceiveMessage* message) {
    TSay* say = label();
    switch (message->code) {
    case MESSAGE_ZR_SETALIGNMENT::Code:
        if (!say) return;
        switch (static_cast<MESSAGE_ZR_SETALIGNMENT*>(message)->alignment) {
        case 0: say->setAlignment(Qt::AlignLeft); break;
        case 1: say->setAlignment(Qt::AlignRight); break;
        case 2: say->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
        default: break;
        }
        say->setWordWrap(true);
        return;
    case MESSAGE_ZR_SETCOLOR::Code:
        // The style sheet rules the label's colours.
        if (say && !say->styleSheet().isEmpty()) return;
        break;
    case MESSAGE_ZR_SETWORDWRAP::Code:
        if (say) say->setWordWrap(static_cast<MESSAGE_ZR_SETWORDWRAP*>(message)->wordWrap);
        return;
    case MESSAGE_ZR_SETTRANSPARENT::Code:
        if (!say) return;
        say->setTransparent(static_cast<MESSAGE_ZR_SETTRANSPARENT*>(message)->transparent);
        say->applyTransparency();
        return;
    default: break;
    }
    TControlHook::ExecMessage(message);
}

void TSayHook::setBackgroundColor(const QColor& colour) {
    if (TSay* say = label()) say->setBackgroundColor(colour);
}

void TSayHook::setForegroundColor(const QColor& colour) {
    if (TSay* say = label()) say->setForegroundColor(colour);
}

void TSayHook::setText(const QString& text) {
    TSay* say = label();
    if (!say) return;
    say->setText(text);
    say->applyTransparency();
}

void registerSayHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESAY::Code, hookCreator<TSayHook>());
    registerAccessible(QStringLiteral("TSay"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TSayAccessible(w); });
}
