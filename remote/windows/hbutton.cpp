#include "remote/windows/hbutton.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/variant.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/releaserepaint.h"
#include "remote/windows/tbitmap.h"
#include "remote/session/terminal_hook.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <climits>

namespace {

// Focus gains are reported for the mouse and the keyboard, losses also for "other".
template <class W>
void reportFocus(W* w, QFocusEvent* e, bool in) {
    const Qt::FocusReason r = e->reason();
    if (r <= Qt::BacktabFocusReason || (!in && r == Qt::OtherFocusReason)) emit w->onFocusChanged(in, TFocusEventReason(r));
}

}  // namespace

// ---- THButton ----

THButton::THButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(backgroundRole(), Qt::transparent);  // in every colour group
    setPalette(p);
}

void THButton::setTextAlign(int flags) {
    m_textAlign = flags;
    update();
}

bool THButton::event(QEvent* e) {
    if (!isEnabled()) return QPushButton::event(e);
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        QFont f = font();
        f.setUnderline(e->type() == QEvent::Enter);
        setFont(f);
        return QPushButton::event(e);
    }
    case QEvent::Paint:
        paintButton();
        return true;
    default:
        return handleReleaseRepaintingLater(this, e, [&] { return QPushButton::event(e); });
    }
}

void THButton::paintButton() {
    QPainter painter(this);
    QRect r(0, 0, width() - 1, height() - 1);
    if (isDown()) r.translate(1, 1);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.drawText(r, m_textAlign, text());
}

void THButton::keyPressEvent(QKeyEvent* e) {
    // Every press clicks, held keys included (no press or release of the button).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit clicked(false);
        return;
    }
    QPushButton::keyPressEvent(e);
}

void THButton::focusInEvent(QFocusEvent* e) {
    QPushButton::focusInEvent(e);
    reportFocus(this, e, true);
}

void THButton::focusOutEvent(QFocusEvent* e) {
    QPushButton::focusOutEvent(e);
    reportFocus(this, e, false);
    update();
}

customTHButton::customTHButton(int buttonId, QWidget* parent) : THButton(parent), m_buttonId(buttonId) {
    connect(this, &QAbstractButton::clicked, this, &customTHButton::onClick);
}

void customTHButton::onClick() { emit clickId(m_buttonId); }

THButtonHook::THButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

THButton* THButtonHook::button() const { return qobject_cast<THButton*>(m_widget.data()); }

QWidget* THButtonHook::createWidget() { return new THButton(containerWidget()); }

void THButtonHook::setText(const QString& text) {
    if (THButton* b = button()) b->setText(text);
}

bool THButtonHook::setProperty(const QString& name, const tVariant& value) {
    if (TControlHook::setProperty(name, value)) return true;
    if (name.compare(QLatin1String("TEXT_ALIGN"), Qt::CaseInsensitive) != 0) return false;
    // (A number beyond an int, NaN included, aligns as 0: converting it would be undefined.)
    if (THButton* b = button()) b->setTextAlign(lfbounds::wholeWithin(value.Double(), INT_MIN, INT_MAX, 0));
    return true;
}

// ---- TToolBox ----

TToolBox::TToolBox(QWidget* parent) : QToolBox(parent, Qt::WindowFlags()) {
    const QColor window = parent ? parent->palette().color(QPalette::Window) : QColor();
    if (window.rgba() != 0xFF000000u) {
        QPalette p = palette();
        p.setColor(backgroundRole(), Qt::white);  // in every colour group
        setPalette(p);
        setAutoFillBackground(true);
    }
}

void TToolBox::focusInEvent(QFocusEvent* e) {
    QToolBox::focusInEvent(e);
    reportFocus(this, e, true);
}

void TToolBox::focusOutEvent(QFocusEvent* e) {
    QToolBox::focusOutEvent(e);
    reportFocus(this, e, false);
    update();
}

TToolBoxHook::TToolBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TToolBox* TToolBoxHook::toolBox() const { return qobject_cast<TToolBox*>(m_widget.data()); }

QWidget* TToolBoxHook::createWidget() { return new TToolBox(containerWidget()); }

void TToolBoxHook::connectSignals() {
    TControlHook::connectSignals();
    setLinked(toolBox(), &QToolBox::currentChanged, this, &TToolBoxHook::onChangeGroup, true);
}

QWidget* TToolBoxHook::pageWidget(uint16_t pageId) const {
    TTerminalMessageHook* session = terminalHook();
    TMessageHook* hook = session ? session->findHook(pageId) : nullptr;
    return hook && hook->isObjectHook() ? static_cast<TObjectHook*>(hook)->widget() : nullptr;
}

void TToolBoxHook::addGroup(uint16_t pageId, const QString& title, uint16_t imageId) {
    TToolBox* box = toolBox();
    TTerminalMessageHook* session = terminalHook();
    if (!box || !session) return;
    QIcon icon;
    if (TMessageHook* image = session->findHook(imageId); image && image->isObjectHook())
        if (auto* bitmap = qobject_cast<TBitmap*>(static_cast<TObjectHook*>(image)->widget()))
            icon = QIcon(bitmap->pixmap());
    TMessageHook* page = session->findHook(pageId);
    if (!page || !page->isObjectHook()) return;
    QWidget* w = static_cast<TObjectHook*>(page)->widget();
    // A page that holds the tool box (its window, say) would become its own ancestor.
    if (!w || w == box || w->isAncestorOf(box)) return;
    box->addItem(w, icon, title);
}

void TToolBoxHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TToolBox* box = toolBox();
    switch (message->code) {
    case MESSAGE_ZR_TB_ADDGROUP::Code: {
        auto* m = static_cast<MESSAGE_ZR_TB_ADDGROUP*>(message);
        addGroup(m->pageId, toQString(m->title), m->iconId);
        return;
    }
    case MESSAGE_ZR_TB_REMOVEGROUP::Code:
        if (QWidget* page = pageWidget(static_cast<MESSAGE_ZR_TB_REMOVEGROUP*>(message)->pageId); page && box) {
            box->removeItem(box->indexOf(page));
            box->setCurrentIndex(box->currentIndex());
        }
        return;
    case MESSAGE_ZR_TB_SETCURRENTGROUP::Code:
        if (QWidget* page = pageWidget(static_cast<MESSAGE_ZR_TB_SETCURRENTGROUP*>(message)->pageId); page && box)
            box->setCurrentWidget(page);
        return;
    default:
        TControlHook::ExecMessage(message);
    }
}

void TToolBoxHook::onChangeGroup(int index) {
    auto* m = new MESSAGE_ZR_TOOLBOXCHANGEGROUP(objectId());
    m->group = index + 1;
    SendMessage(m);
}
