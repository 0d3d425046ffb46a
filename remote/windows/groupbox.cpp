#include "remote/windows/groupbox.h"

#include "remote/app/tapplication.h"

#include <QResizeEvent>
#include <QShowEvent>

TGroup::TGroup(QWidget* parent) : QGroupBox(parent), m_windowPalette(window()->palette()) {
    // Controls made before the group in the same parent stay visible above it.
    lower();
}

bool TGroup::mdiRule() const {
    const QWidget* parent = parentWidget();
    TApplication* app = application();
    return parent && parent->styleSheet().isEmpty() && app && app->interfaceMode().toLower() == QLatin1String("mdi");
}

void TGroup::setGroupBackground(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::All, backgroundRole(), colour);
    setPalette(p);
    if (!mdiRule()) return;
    QWidget* parent = parentWidget();
    QPalette pp = parent->palette();
    pp.setColor(parent->backgroundRole(), Qt::white);
    parent->setPalette(pp);
}

void TGroup::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    if (!m_decided) {
        m_decided = true;
        m_mdiTheme = mdiRule();
    }
    if (isVisible() && m_mdiTheme && m_foreground.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::All, foregroundRole(), m_foreground);
        setPalette(p);
    }
}

void TGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    m_rect = rect();
}

TGroupBoxHook::TGroupBoxHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TGroup* TGroupBoxHook::group() const { return qobject_cast<TGroup*>(m_widget.data()); }

QObject* TGroupBoxHook::object() const { return m_container.data(); }

QWidget* TGroupBoxHook::createWidget() { return new TGroup(containerWidget()); }

void TGroupBoxHook::setBackgroundColor(const QColor& colour) {
    if (TGroup* g = group()) g->setGroupBackground(colour);
}

void TGroupBoxHook::setForegroundColor(const QColor& colour) {
    TControlHook::setForegroundColor(colour);
    if (TGroup* g = group()) g->setStoredForeground(colour);
}

void TGroupBoxHook::setText(const QString& text) {
    if (TGroup* g = group()) g->setTitle(text);
}
