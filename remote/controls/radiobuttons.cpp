#include "remote/controls/radiobuttons.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/session/terminal_hook.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <climits>

// ---- TRadioButtonItem ----

TRadioButtonItem::TRadioButtonItem(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TRadioButtonItem::paintEvent(QPaintEvent* e) {
    QRadioButton::paintEvent(e);
    QWidget* menu = parentWidget();
    if (!isChecked() || (menu && !menu->styleSheet().isEmpty())) return;
    // The dotted frame around the checked option's text (the items never hold the focus, so the
    // style draws none).
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int w = width(), h = height();
    for (int x = 17; x <= w - 2; ++x)
        if (x % 2) {
            p.drawPoint(x, 0);
            p.drawPoint(x, h - 1);
        }
    for (int y = 1; y <= h - 2; ++y)
        if (y % 2) {
            p.drawPoint(15, y);
            p.drawPoint(w - 1, y);
        }
    p.end();
    updateGeometry();
    if (menu && menu->layout()) menu->layout()->update();
}

// ---- TRadMenu ----

TRadMenu::TRadMenu(QWidget* parent) : TCustomRadioButton(parent), m_group(new TRadioButtonGroup(this)) {
    setFocusPolicy(Qt::StrongFocus);
    makeLayout();
}

void TRadMenu::makeLayout() {
    delete m_layout;
    m_layout = m_horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void TRadMenu::appendItem(const QString& text) {
    auto* item = new TRadioButtonItem(text, this);
    m_items.append(item);
    m_group->addButton(item, m_count);
    ++m_count;
    m_layout->addWidget(item);
}

void TRadMenu::addItem(const QString& text) {
    appendItem(text);
    if (!m_horizontal) setFixedHeight(kItemHeight * m_count);
}

void TRadMenu::setItems(const QStringList& texts) {
    clearItems();
    // Each option shown on its own inside a shown group lays the whole column out again: the
    // options are made hidden and shown together while the layout waits (nothing leaves it
    // meanwhile: a waiting layout does not see its widgets go), which then lays them out once.
    m_layout->setEnabled(false);
    for (const QString& text : texts) {
        appendItem(text);
        m_items.last()->hide();
    }
    if (!m_horizontal && m_count) setFixedHeight(kItemHeight * m_count);
    for (TRadioButtonItem* item : m_items) item->show();
    m_layout->setEnabled(true);
    m_layout->activate();
}

void TRadMenu::clearItems() {
    if (m_items.isEmpty()) return;
    // A fresh layout first: the options leave the old one with it, instead of each being looked
    // for in it and the rest laid out again.
    makeLayout();
    while (!m_items.isEmpty()) {
        TRadioButtonItem* item = m_items.takeFirst();
        m_group->removeButton(item);
        delete item;
    }
    m_count = 0;
}

void TRadMenu::setHorizontal(bool on) {
    if (on == m_horizontal) return;
    m_horizontal = on;
    makeLayout();
    for (TRadioButtonItem* item : m_items) m_layout->addWidget(item);
    setFixedHeight(on ? kItemHeight : kItemHeight * m_count);
}

void TRadMenu::setGeometry(int x, int y, int w, int h) {
    // The server's numbers may be any: the sums and the options' height are taken in 64 bits and
    // kept within what one row and one widget take.
    m_itemHeight = lfbounds::clampTo(int64_t(h) - 2, 0, lfbounds::kMaxRowExtent);
    // Before the first option the server's height stands; then the options' fixed height rules.
    QWidget::setGeometry(x, y, lfbounds::extent(int64_t(w) + 2),
                         lfbounds::extent(m_count ? int64_t(m_itemHeight) * m_count : int64_t(h)));
}

void TRadMenu::show() {
    QWidget::show();
    for (TRadioButtonItem* item : m_items) item->show();
}

void TRadMenu::hide() {
    QWidget::hide();
    for (TRadioButtonItem* item : m_items) item->hide();
}

bool TRadMenu::moveCheck(int start, int step) {
    for (int index = start + step; index >= 0 && index < m_count; index += step) {
        QAbstractButton* b = m_group->button(index);
        if (b && b->isEnabled()) {
            b->setChecked(true);
            return true;
        }
    }
    return false;
}

void TRadMenu::keyPressEvent(QKeyEvent* e) {
    const int c = m_group->checkedId();
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (c < 0) return;
        if (c == 0 || !moveCheck(c, -1)) focusNextPrevChild(false);
        else emit navigate(m_group->checkedId());
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (c < 0) return;
        if (c == m_count - 1 || !moveCheck(c, +1)) focusNextPrevChild(true);
        else emit navigate(m_group->checkedId());
        return;
    default: TCustomRadioButton::keyPressEvent(e); return;
    }
}

void TRadMenu::repaintChecked() {
    if (QAbstractButton* b = m_group->checkedButton()) b->repaint();
}

void TRadMenu::focusInEvent(QFocusEvent* e) {
    TCustomRadioButton::focusInEvent(e);
    repaintChecked();
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TRadMenu::focusOutEvent(QFocusEvent* e) {
    TCustomRadioButton::focusOutEvent(e);
    repaintChecked();
    if (focusOutReported(e->reason())) {
        emit onFocusChanged(false, TFocusEventReason(e->reason()));
        repaint();
    }
}

// ---- TAccessibleRadioButtonItem ----

TAccessibleRadioButtonItem::TAccessibleRadioButtonItem(QWidget* item)
    : QAccessibleWidget(item, QAccessible::RadioButton) {}

QString TAccessibleRadioButtonItem::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    auto* item = qobject_cast<QAbstractButton*>(widget());
    auto* menu = item ? qobject_cast<TRadMenu*>(item->parentWidget()) : nullptr;
    if (!menu) return QAccessibleWidget::text(t);
    const int index = menu->group()->id(item);
    if (index < 0) return menu->objectName();
    return QStringLiteral("%1_RADIO_ITEM_%2").arg(menu->objectName()).arg(index);
}

QRect TAccessibleRadioButtonItem::rect() const {
    if (QWidget* item = widget()) {
        TScrollBoxEnsureVisibleEvent event(item);
        QCoreApplication::sendEvent(item, &event);
    }
    return QAccessibleWidget::rect();
}

QAccessible::State TAccessibleRadioButtonItem::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    if (auto* b = qobject_cast<QAbstractButton*>(widget())) s.checked = b->isChecked();
    return s;
}

// ---- TRadioButtonHook ----

TRadioButtonHook::TRadioButtonHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {}

TRadMenu* TRadioButtonHook::menu() const { return qobject_cast<TRadMenu*>(m_widget.data()); }

QWidget* TRadioButtonHook::createWidget() { return new TRadMenu(containerWidget()); }

void TRadioButtonHook::connectSignals() {
    TControlHook::connectSignals();
    TRadMenu* m = menu();
    if (!m) return;
    connect(m->group(), &QButtonGroup::idPressed, this, &TRadioButtonHook::doOnClick, Qt::UniqueConnection);
    connect(m->group(), &QButtonGroup::idClicked, this, &TRadioButtonHook::afterClick, Qt::UniqueConnection);
    connect(m, &TRadMenu::navigate, this, &TRadioButtonHook::doOnNavigate, Qt::UniqueConnection);
}

void TRadioButtonHook::ExecMessage(TReceiveMessage* message) {
    TRadMenu* m = menu();
    switch (message->code) {
    case MESSAGE_ZR_RADIOENABLEITEM::Code: {
        auto* r = static_cast<MESSAGE_ZR_RADIOENABLEITEM*>(message);
        if (!m) return;
        // Items count from 1; the button ids from 0 (in 64 bits: the server may send any number).
        const int64_t id = int64_t(r->item) - 1;
        if (id < 0 || id > INT_MAX) return;
        if (QAbstractButton* item = m->group()->button(int(id))) item->setEnabled(r->enabled);
        return;
    }
    case MESSAGE_ZR_SETRADIOITEMS::Code: {
        if (!m) return;
        const auto& captions = static_cast<MESSAGE_ZR_SETRADIOITEMS*>(message)->captions;
        // Each option is a widget of its own, and taking them down again costs the square of their
        // count: a list far beyond any screen is refused, and the options stay as they were.
        if (captions.Count() > TRadMenu::kMaxOptions) {
            lfbounds::logRefused("TRadioButtonHook", "ZR_SETRADIOITEMS of more options than a radio group shows");
            return;
        }
        QStringList texts;
        texts.reserve(qsizetype(captions.Count()));
        for (const char* text : captions) texts.append(toQString(text));
        m->setItems(texts);
        return;
    }
    case MESSAGE_ZR_TRADMENUSETHORIZ::Code:
        if (m) m->setHorizontal(static_cast<MESSAGE_ZR_TRADMENUSETHORIZ*>(message)->horizontal);
        return;
    default: TControlHook::ExecMessage(message); return;
    }
}

namespace {

// The button id of a server value (items count from 1, ids from 0); -1, which names no button, for a
// value outside the ids (the server may send any number).
int buttonIdOf(double value) {
    return lfbounds::wholeWithin(value, 1, INT_MAX, 0) - 1;
}

}  // namespace

void TRadioButtonHook::updateClientValue() {
    TRadMenu* m = menu();
    if (!m) return;
    if (QAbstractButton* item = m->group()->button(buttonIdOf(m_value.asNumeric()))) item->setChecked(true);
}

void TRadioButtonHook::setReadOnly(bool on) {
    if (TRadMenu* m = menu()) m->setEnabled(!on);
}

void TRadioButtonHook::setBounds(int x, int y, int width, int height, bool flag) {
    TControlHook::setBounds(x, y, width, height, flag);
    if (TRadMenu* m = menu()) m->setGeometry(m->x(), m->y(), width, height);
}

void TRadioButtonHook::doOnClick(int id) {
    TRadMenu* m = menu();
    TApplication* app = application();
    if (!m || !app || app->focusedWidget() != m) return;
    if (m_value.type() == 'N' && buttonIdOf(m_value.asNumeric()) == id) return;
    m_value.setNumeric(id + 1);
    updateClientValue();
    updateServerValue();
}

void TRadioButtonHook::afterClick(int id) {
    // A click the server was not told of (the group did not hold the focus) must not leave its
    // option checked on screen: the check goes back to the option the server knows.
    TRadMenu* m = menu();
    if (!m) return;
    const int known = m_value.type() == 'N' ? buttonIdOf(m_value.asNumeric()) : -1;
    if (known == id) return;
    if (QAbstractButton* item = m->group()->button(known)) {
        item->setChecked(true);
        return;
    }
    if (QAbstractButton* clicked = m->group()->button(id)) {
        m->group()->setExclusive(false);
        clicked->setChecked(false);
        m->group()->setExclusive(true);
    }
}

void TRadioButtonHook::doOnNavigate(int index) {
    m_value.setNumeric(index + 1);
    updateClientValue();
    updateServerValue();
}

void registerRadioButtonHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATERADIOBUTTON::Code, hookCreator<TRadioButtonHook>());
    registerAccessible(QStringLiteral("TRadioButtonItem"), [](QWidget* w, const QString&) -> QAccessibleInterface* {
        return new TAccessibleRadioButtonItem(w);
    });
}
