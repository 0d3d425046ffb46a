#include "remote/windows/tcheckbox.h"

#include "lib_base/clientutils.h"

#include <QKeyEvent>
#include <QMouseEvent>

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
    setObjectName(QString());
    setFixedHeight(isAppThemed() ? 21 : 22);
}

void TCheckBox::setReadOnly(bool on) {
    m_flags = on ? (m_flags | FlagReadOnly) : (m_flags & ~FlagReadOnly);
}

void TCheckBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Down: focusNextChild(); return;
    case Qt::Key_Up: focusPreviousChild(); return;
    default: break;
    }
    if (isReadOnly()) return;
    QCheckBox::keyPressEvent(e);
}

void TCheckBox::keyReleaseEvent(QKeyEvent* e) {
    if (isReadOnly()) return;
    QCheckBox::keyReleaseEvent(e);
}

void TCheckBox::mouseReleaseEvent(QMouseEvent* e) {
    if (isReadOnly()) {
        setDown(false);  // the press drew it pressed; the state itself stays
        return;
    }
    QCheckBox::mouseReleaseEvent(e);
}

void TCheckBox::focusInEvent(QFocusEvent* e) {
    QCheckBox::focusInEvent(e);
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TCheckBox::focusOutEvent(QFocusEvent* e) {
    QCheckBox::focusOutEvent(e);
    if (focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
    update();
}

TCheckBoxHook::TCheckBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TCheckBox* TCheckBoxHook::checkBox() const { return qobject_cast<TCheckBox*>(m_widget.data()); }

QWidget* TCheckBoxHook::createWidget() { return new TCheckBox(containerWidget()); }

void TCheckBoxHook::connectSignals() {
    TControlHook::connectSignals();
    TCheckBox* box = checkBox();
    if (!box) return;
    connect(box, &QCheckBox::toggled, this, &TCheckBoxHook::onToggled, Qt::UniqueConnection);
    // The same form of connection as ZR_HASSRVCLICK's, which replaces it rather than doubling it.
    connect(box, &QCheckBox::clicked, this, &TObjectHook::click, Qt::UniqueConnection);
}

void TCheckBoxHook::setHasSrvClick(bool on) {
    TCheckBox* box = checkBox();
    if (!box) return;
    if (on) connect(box, &QCheckBox::clicked, this, &TObjectHook::click, Qt::UniqueConnection);
    else disconnect(box, &QCheckBox::clicked, this, &TObjectHook::click);
    box->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TCheckBoxHook::updateClientValue() {
    TCheckBox* box = checkBox();
    if (!box) return;
    // Called with the in-update bit set, so the toggle is not sent back. Another type than a
    // logical raises before the state changes.
    box->setChecked(m_value.asBoolean() != 0);
}

void TCheckBoxHook::onToggled(bool checked) {
    m_value.setBoolean(checked ? 1 : 0);
    if (!(m_controlFlags & ClientUpdate)) updateServerValue();
}

void TCheckBoxHook::setText(const QString& text) {
    if (TCheckBox* box = checkBox()) box->setText(text);
}

void TCheckBoxHook::setForegroundColor(const QColor& colour) {
    // The label is drawn with the container's text colour.
    QWidget* container = containerWidget();
    if (!container) return;
    QPalette palette = container->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, colour);
    container->setPalette(palette);
}

void TCheckBoxHook::setCss(const QString& styleSheet) {
    TControlHook::setCss(styleSheet);
    TCheckBox* box = checkBox();
    if (!box || styleSheet.isEmpty()) return;
    box->setMinimumSize(box->minimumWidth(), 0);
    box->setMaximumSize(box->maximumWidth(), 1000);
}

void TCheckBoxHook::setReadOnly(bool on) {
    if (TCheckBox* box = checkBox()) box->setReadOnly(on);
}
