#include "remote/entry/tlistbox.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/messages/all_messages.h"

#include <QKeyEvent>
#include <QMouseEvent>

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this, &TListBox::onDoubleClicked);
    m_hold.watch();
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && count() > 0) emit clicked();
    else if (e->button() == Qt::RightButton) emit rclicked(zrint(e->position().x()), zrint(e->position().y()));
    QListWidget::mousePressEvent(e);
}

void TListBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit dlbclicked();
    QListWidget::keyPressEvent(e);
}

void TListBox::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TListBox::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    if (focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
    update();
}

// ---- hook ----

TListBoxHook::TListBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TListBox* TListBoxHook::list() const { return qobject_cast<TListBox*>(m_widget.data()); }

QWidget* TListBoxHook::createWidget() { return new TListBox(containerWidget()); }

void TListBoxHook::connectSignals() {
    TControlHook::connectSignals();
    if (TListBox* l = list())
        connect(l, &QListWidget::currentRowChanged, this, &TListBoxHook::doSelected, Qt::UniqueConnection);
}

template <class F> void TListBoxHook::asServer(F change) {
    const uint8_t before = m_controlFlags;
    m_controlFlags |= ClientUpdate;
    try {
        change();
    } catch (...) {
        m_controlFlags = uint8_t((m_controlFlags & ~ClientUpdate) | (before & ClientUpdate));
        throw;
    }
    m_controlFlags = uint8_t((m_controlFlags & ~ClientUpdate) | (before & ClientUpdate));
}

void TListBoxHook::ExecMessage(TReceiveMessage* message) {
    if (TListBox* l = list();
        l && message->code != MESSAGE_ZR_LB_ADDSTRING::Code && message->code != MESSAGE_ZR_LB_INSSTRING::Code)
        l->settleAdds();
    switch (message->code) {
    case MESSAGE_ZR_LB_ADDSTRING::Code: addRow(toQString(static_cast<MESSAGE_ZR_LB_ADDSTRING*>(message)->text)); break;
    case MESSAGE_ZR_LB_INSSTRING::Code: {
        auto* m = static_cast<MESSAGE_ZR_LB_INSSTRING*>(message);
        insertRow(toQString(m->text), m->row);
        break;
    }
    case MESSAGE_ZR_LB_RESETCONTENT::Code: resetContent(); break;
    case MESSAGE_ZR_LB_SETCURSEL::Code: selectRow(static_cast<MESSAGE_ZR_LB_SETCURSEL*>(message)->row); break;
    case MESSAGE_ZR_LB_CHGSTRING::Code: {
        auto* m = static_cast<MESSAGE_ZR_LB_CHGSTRING*>(message);
        changeRow(toQString(m->text), m->row);
        break;
    }
    case MESSAGE_ZR_LB_DELSTRING::Code: deleteRow(static_cast<MESSAGE_ZR_LB_DELSTRING*>(message)->row); break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TListBoxHook::addRow(const QString& text) {
    if (TListBox* l = list()) asServer([&] { l->addHeld([&] { l->addItem(text); }); });
}

void TListBoxHook::insertRow(const QString& text, int row) {
    TListBox* l = list();
    if (!l) return;
    const int at = row == -1 || row > l->count() ? l->count() : row < 1 ? 0 : row - 1;
    asServer([&] { l->addHeld([&] { l->insertItem(at, text); }); });
}

void TListBoxHook::changeRow(const QString& text, int row) {
    TListBox* l = list();
    if (!l || row < 1 || row > l->count()) return;
    asServer([&] {
        const int current = l->currentRow();
        // The old row is taken out and freed (the list no longer owns it once taken).
        delete l->takeItem(row - 1);
        l->insertItem(row - 1, text);
        if (current == row - 1) l->setCurrentRow(current);
    });
}

void TListBoxHook::deleteRow(int row) {
    TListBox* l = list();
    if (!l || row < 1 || row > l->count()) return;
    asServer([&] { delete l->takeItem(row - 1); });
}

void TListBoxHook::resetContent() {
    if (TListBox* l = list()) asServer([&] { l->clear(); });
}

void TListBoxHook::selectRow(int row) {
    TListBox* l = list();
    if (!l) return;
    asServer([&] {
        if (row >= 1 && row <= l->count()) {
            l->setCurrentRow(row - 1);
        } else {
            l->setCurrentRow(-1);
            l->clearSelection();
        }
    });
}

void TListBoxHook::updateClientValue() {
    // A value that is not a number raises here, before the selection changes.
    const double value = m_value.asNumeric();
    selectRow(lfbounds::wholeWithin(value, 1, INT32_MAX, 0));
}

void TListBoxHook::doSelected(int row) {
    if (row < 0) return;
    m_value.setNumeric(row + 1);
    if (!(m_controlFlags & ClientUpdate)) updateServerValue();
}

// ---- accessibility ----

TAccessibleListBox::TAccessibleListBox(QWidget* list) : QAccessibleWidget(list, QAccessible::List, QString()) {}

QString TAccessibleListBox::text(QAccessible::Text t) const {
    if (t == QAccessible::Help)
        if (auto* l = qobject_cast<QListWidget*>(widget()))
            return QStringLiteral("SELECTED_ITEM_[%1]_OF_[%2]").arg(l->currentRow()).arg(l->count());
    return QAccessibleWidget::text(t);
}
