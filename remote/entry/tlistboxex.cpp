#include "remote/entry/tlistboxex.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

TFrameBtn::TFrameBtn(QWidget* parent)
    : QWidget(parent), m_column(new QWidget(this)), m_scrollBar(new QScrollBar(Qt::Vertical, parent)) {
    m_column->resize(180, 0);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->hide();
}

void TFrameBtn::setItemHeight(int height) {
    // Bounded: the column's height grows and shrinks by it (no item is taller than a screen).
    if (height >= 1) m_itemHeight = std::min(height, lfbounds::kMaxRowExtent);
}

// The items stand one under the other from the top of the column, each at its own height, the
// hidden ones taking no room, as across the column's width. They are placed here rather than by a
// layout: a layout placed every item again at each one added, so each cost more than the last.
void TFrameBtn::addItem(QPushButton* item) {
    item->setFixedHeight(m_itemHeight);
    item->setGeometry(0, m_bottom, m_column->width(), m_itemHeight);
    m_bottom += m_itemHeight;
    m_items.push_back(item);
    m_column->resize(m_column->width(), m_column->height() + m_itemHeight);
    relayout();
}

void TFrameBtn::setItemVisible(QPushButton* item, bool visible) {
    if (visible == !item->isHidden()) return;
    m_column->resize(m_column->width(), m_column->height() + (visible ? m_itemHeight : -m_itemHeight));
    item->setVisible(visible);
    placeItems();
    relayout();
}

void TFrameBtn::placeItems() {
    int y = 0;
    for (const QPointer<QPushButton>& item : m_items) {
        if (!item || item->isHidden()) continue;
        item->setGeometry(0, y, m_column->width(), item->height());
        y += item->height();
    }
    m_bottom = y;
}

void TFrameBtn::relayout() {
    if (m_column->width() != width()) {
        m_column->resize(width(), m_column->height());
        placeItems();
    }
    if (height() < m_column->height() + 2) {
        m_scrollBar->show();
    } else {
        m_scrollBar->hide();
        m_scrollBar->setValue(0);
    }
    m_scrollBar->setRange(0, std::max(0, m_column->height() / m_itemHeight - 1));
}

void TFrameBtn::changed(int value) { m_column->move(0, -value * m_itemHeight); }

void TFrameBtn::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

TListBoxEx::TListBoxEx(QWidget* parent) : QWidget(parent), m_frame(new TFrameBtn(this)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    layout->addWidget(m_frame->scrollBar());
    connect(m_frame->scrollBar(), &QScrollBar::valueChanged, m_frame, &TFrameBtn::changed);
}

QPushButton* TListBoxEx::item(const QString& name) const {
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second.data();
}

QPushButton* TListBoxEx::addItem(const QString& name, const QString& text) {
    if (item(name)) return nullptr;
    // Each item is a push button of its own: a list the server fills without end is held at its
    // bound, refused with one log line the first time.
    if (m_items.size() >= size_t(lfbounds::kMaxFrameListItems)) {
        if (!m_refusedLogged) lfbounds::logRefused("TListBoxEx", "items beyond 10000");
        m_refusedLogged = true;
        return nullptr;
    }
    auto* button = new QPushButton(text, m_frame->column());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setObjectName(name);
    m_items[name] = button;
    button->show();
    m_frame->addItem(button);
    return button;
}

// ---- hook ----

TListBoxExHook::TListBoxExHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TListBoxEx* TListBoxExHook::list() const { return qobject_cast<TListBoxEx*>(m_widget.data()); }

QWidget* TListBoxExHook::createWidget() { return new TListBoxEx(containerWidget()); }

bool TListBoxExHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType)
        if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
            m && m->code == MESSAGE_ZR_LISTBOXEX_DBLCLICKITEM::Code)
            m_clickBusy = false;
    return TControlHook::event(e);
}

void TListBoxExHook::connectSignals() {
    TControlHook::connectSignals();
    connect(qApp, &QApplication::focusChanged, this, &TListBoxExHook::changedItem, Qt::UniqueConnection);
}

namespace {
QPixmap loadImage(const tString& name, bool* found) {
    QPixmap pixmap;
    TImageRepository* images = imageRepository();
    *found = images && images->loadPixmap(&pixmap, toQString(name));
    return pixmap;
}
}  // namespace

void TListBoxExHook::ExecMessage(TReceiveMessage* message) {
    TListBoxEx* l = list();
    auto itemOf = [l](const tString& name) { return l ? l->item(toQString(name)) : nullptr; };
    switch (message->code) {
    case MESSAGE_ZR_LISTBOXEX_ADDITEM::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_ADDITEM*>(message);
        if (!l) break;
        if (QPushButton* b = l->addItem(toQString(m->key), toQString(m->text)))
            connect(b, &QPushButton::clicked, this, &TListBoxExHook::itemClicked);
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETTEXT::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETTEXT*>(message);
        if (QPushButton* b = itemOf(m->key)) b->setText(toQString(m->text));
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETIMAGEBACKGROUND::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETIMAGEBACKGROUND*>(message);
        QPushButton* b = itemOf(m->key);
        bool found = false;
        const QPixmap pixmap = b ? loadImage(m->image, &found) : QPixmap();
        if (b && found) {
            QPalette palette = b->palette();
            palette.setBrush(QPalette::All, b->backgroundRole(), QBrush(pixmap));
            b->setPalette(palette);
        }
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETICON::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETICON*>(message);
        QPushButton* b = itemOf(m->key);
        bool found = false;
        const QPixmap pixmap = b ? loadImage(m->image, &found) : QPixmap();
        if (b && found) b->setIcon(QIcon(pixmap));
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETHEIGHT::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETHEIGHT*>(message);
        if (itemOf(m->key)) {
            l->frame()->setItemHeight(m->height);
            l->frame()->relayout();
        }
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETVISIBLE::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETVISIBLE*>(message);
        if (QPushButton* b = itemOf(m->key)) l->frame()->setItemVisible(b, m->visible);
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETBACKGROUNDCOLOR::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETBACKGROUNDCOLOR*>(message);
        if (QPushButton* b = itemOf(m->key)) {
            QPalette palette;
            palette.setColor(QPalette::All, b->backgroundRole(), protocolColorToQColor(m->color));
            b->setPalette(palette);
        }
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETFOREGROUNDCOLOR::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETFOREGROUNDCOLOR*>(message);
        if (QPushButton* b = itemOf(m->key)) {
            QPalette palette = b->palette();
            palette.setColor(QPalette::All, b->foregroundRole(), protocolColorToQColor(m->color));
            b->setPalette(palette);
        }
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SETITEMENABLE::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETITEMENABLE*>(message);
        if (QPushButton* b = itemOf(m->key)) b->setEnabled(m->enabled);
        break;
    }
    case MESSAGE_ZR_LISTBOXEX_SELECTITEM::Code:
        if (QPushButton* b = itemOf(static_cast<MESSAGE_ZR_LISTBOXEX_SELECTITEM*>(message)->key))
            b->setFocus(Qt::TabFocusReason);
        break;
    case MESSAGE_ZR_LISTBOXEX_SETITEMCSS::Code: {
        auto* m = static_cast<MESSAGE_ZR_LISTBOXEX_SETITEMCSS*>(message);
        if (QPushButton* b = itemOf(m->key)) b->setStyleSheet(resolvedStyleSheet(toQString(m->styleSheet)));
        break;
    }
    default: TControlHook::ExecMessage(message); break;
    }
}

void TListBoxExHook::itemClicked() {
    auto* item = qobject_cast<QPushButton*>(sender());
    if (!item || m_clickBusy || !item->isEnabled()) return;
    m_clickBusy = true;
    auto* m = new MESSAGE_ZR_LISTBOXEX_DBLCLICKITEM(objectId());
    m->itemName = fromQString(item->objectName());
    SendMessage(m);
}

void TListBoxExHook::changedItem(QWidget* previous, QWidget* current) {
    // Every focus move away from a push button: the server tells the lists apart by the names.
    if (!previous || !current || !qobject_cast<QPushButton*>(previous)) return;
    auto* m = new MESSAGE_ZR_LISTBOXEX_CHANGEDITEM(objectId());
    m->fromName = fromQString(previous->objectName());
    m->toName = fromQString(current->objectName());
    SendMessage(m);
}
