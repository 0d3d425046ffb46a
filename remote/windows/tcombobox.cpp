#include "remote/windows/tcombobox.h"

#include "lib_base/bounds.h"
#include "lib_base/clientutils.h"
#include "lib_base/qtext.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/utils/guiutils.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QKeySequence>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <climits>
#include <cstring>

namespace {

bool isZud12() {
    TApplication* app = application();
    return app && app->currentProgram() == QLatin1String("ZUD_12");
}

// The combo box's own interface, in every mode: the toolkit's would read the raw entry ("N=Norte")
// where the box shows only its description. The accessibility mode's factory gives the same one.
QAccessibleInterface* comboBoxAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("TComboBox")) return nullptr;
    auto* box = qobject_cast<TComboBox*>(object);
    return box ? new TAccessibleComboBox(box) : nullptr;
}

// Installed by every box made: the toolkit empties its list of factories when an application object
// ends (a later one, as in the tests, would read the raw entry again); a factory already listed is
// not added twice.
void installComboBoxAccessible() { QAccessible::installFactory(comboBoxAccessible); }

QWidget* applicationFocus() {
    TApplication* app = application();
    QWidget* tracked = app ? app->focusedWidget() : nullptr;
    return tracked ? tracked : QApplication::focusWidget();
}

}  // namespace

TComboBox::TComboBox(QWidget* parent, TValue* value) : QComboBox(parent), m_value(value) {
    installComboBoxAccessible();
    setFocusPolicy(Qt::StrongFocus);
    view()->setTextElideMode(Qt::ElideNone);
    connect(this, qOverload<int>(&QComboBox::activated), this, &TComboBox::selectItem);
    setFixedHeight(isAppThemed() ? 21 : 22);
}

int TComboBox::indexOf(double value) { return lfbounds::wholeWithin(value, INT_MIN, INT_MAX, -1); }

void TComboBox::showStoredValue() {
    if (!m_value) return;
    m_shown = indexOf(m_value->asNumeric());
    setCurrentIndex(m_shown);
}

bool TComboBox::setReadOnly(bool on) {
    if (on == m_readOnly) return false;
    m_readOnly = on;
    return true;
}

void TComboBox::selectItem(int index) {
    if (index == m_shown || !m_value) return;
    m_value->setNumeric(index);
    emit needUpdateServer();
    m_shown = index;
    if (!m_keyboardChange && applicationFocus() == this) {
        focusNextChild();
        // The server may have answered with a value of its own meanwhile.
        if (m_value) showStoredValue();
    }
}

void TComboBox::selectByKeyboard(int index) {
    if (index < 0 || index >= count()) return;
    m_keyboardChange = true;
    setCurrentIndex(index);
    try {
        selectItem(index);
    } catch (...) {
        m_keyboardChange = false;
        throw;
    }
    m_keyboardChange = false;
}

void TComboBox::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return: focusNextChild(); return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!shift) {
            if (e->key() == Qt::Key_Down) focusNextChild();
            else focusPreviousChild();
            return;
        }
        break;
    default: break;
    }
    if (!m_readOnly) {
        const int key = e->key();
        if (key == Qt::Key_Right || (shift && key == Qt::Key_Down)) {
            selectByKeyboard(currentIndex() + 1);
            return;
        }
        if (key == Qt::Key_Left || (shift && key == Qt::Key_Up)) {
            selectByKeyboard(currentIndex() - 1);
            return;
        }
    }
    if (e->key() == Qt::Key_Escape) {
        emit onUndo();
        QComboBox::keyPressEvent(e);  // then as always: a closed box passes it on (a dialog closes)
        return;
    }
    if (!m_readOnly) QComboBox::keyPressEvent(e);
}

void TComboBox::mousePressEvent(QMouseEvent* e) {
    if (m_readOnly) return;
    QComboBox::mousePressEvent(e);
}

void TComboBox::wheelEvent(QWheelEvent* e) {
    // The wheel never changes the entry: it scrolls what holds the box instead.
    if (hasFocus()) e->accept();
    else e->ignore();
}

void TComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    if (focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
    update();
}

QString TComboBox::displayText() const {
    const QString text = currentText();
    if (isZud12()) return text;
    const int at = text.indexOf(QLatin1Char('='));
    return at > 0 ? text.mid(at + 1) : text;
}

void TComboBox::paintEvent(QPaintEvent* e) {
    QComboBox::paintEvent(e);
    if (isZud12() || hasStyleSheet(this)) return;
    const QString text = currentText();
    if (text.indexOf(QLatin1Char('=')) <= 0) return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (std::strcmp(styleClassName(this), "QPlastiqueStyle") == 0) r.adjust(0, 0, 2, 2);
    QPainter painter(this);
    painter.setClipRect(r);
    QColor fill;
    if (hasFocus()) {
        fill = palette().color(QPalette::Highlight);
        painter.setPen(palette().color(QPalette::HighlightedText));
    } else {
        fill = palette().color(isEnabled() ? QPalette::Light : QPalette::Button);
        painter.setPen(palette().color(QPalette::Text));
    }
    painter.fillRect(r, fill);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int baseline = r.top() + height() / 2 + metrics.ascent() - metrics.height() / 2 - metrics.descent() + 2;
    painter.drawText(r.left() + 2, baseline, displayText());
}

// ---- hook ----

TComboBoxHook::TComboBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TComboBoxHook::~TComboBoxHook() {
    // The box outlives the hook until the event loop runs again: it must not reach the value.
    if (TComboBox* box = comboBox()) box->bindValue(nullptr);
}

TComboBox* TComboBoxHook::comboBox() const { return qobject_cast<TComboBox*>(m_widget.data()); }

QWidget* TComboBoxHook::createWidget() { return new TComboBox(containerWidget(), &m_value); }

void TComboBoxHook::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_SETCOMBOARRAY::Code: {
        const tStringList& texts = static_cast<MESSAGE_ZR_SETCOMBOARRAY*>(message)->items;
        int count = texts.Count();
        // Each entry is a row of the box's list: a million held the window for seconds.
        if (count > lfbounds::kMaxComboEntries) {
            lfbounds::logBounded("TComboBoxHook", "ZR_SETCOMBOARRAY entries", count, lfbounds::kMaxComboEntries);
            count = lfbounds::kMaxComboEntries;
        }
        QStringList items;
        items.reserve(count);
        for (const char* text : texts) {
            if (items.size() == count) break;
            items << toQString(text);
        }
        setItems(items);
        break;
    }
    case MESSAGE_ZR_TCOMBOBOXSETHEIGHT::Code:
        setBoxHeight(static_cast<MESSAGE_ZR_TCOMBOBOXSETHEIGHT*>(message)->height);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TComboBoxHook::setItems(const QStringList& items) {
    TComboBox* box = comboBox();
    if (!box) return;
    QStringList shown = items;
    if (isZud12())
        for (QString& text : shown) text.replace(QLatin1Char('='), QLatin1String(" - "));
    box->clear();
    box->addItems(shown);
}

void TComboBoxHook::setBoxHeight(int height) {
    TComboBox* box = comboBox();
    if (!box) return;
    box->setMinimumSize(10, 20);
    box->setMaximumSize(10000, 10000);
    box->setFixedHeight(lfbounds::extent(height, "TComboBoxHook", "ZR_TCOMBOBOXSETHEIGHT height"));
}

void TComboBoxHook::connectSignals() {
    TControlHook::connectSignals();
    TComboBox* box = comboBox();
    if (!box) return;
    connect(box, &TComboBox::needUpdateServer, this, &TComboBoxHook::updateServerValue, Qt::UniqueConnection);
    connect(box, &TComboBox::onUndo, this, &TControlHook::doUndo, Qt::UniqueConnection);
}

bool TComboBoxHook::updateServerValue() {
    TComboBox* box = comboBox();
    if (!box || box->count() == 0 || box->isReadOnly() || !m_value.isValid() || (m_controlFlags & ClientUpdate))
        return false;
    if (TComboBox::indexOf(m_value.asNumeric()) == box->shownIndex()) return false;
    return TControlHook::updateServerValue();
}

void TComboBoxHook::updateClientValue() {
    if (TComboBox* box = comboBox()) box->showStoredValue();
}

void TComboBoxHook::setReadOnly(bool on) {
    if (TComboBox* box = comboBox(); box && box->setReadOnly(on)) box->update();
}

void TComboBoxHook::setCss(const QString& styleSheet) {
    TControlHook::setCss(styleSheet);
    TComboBox* box = comboBox();
    if (!box || styleSheet.isEmpty() || currentThemeId() == 1) return;
    box->setMinimumSize(10, 20);
    box->setMaximumSize(10000, 10000);
}

void TComboBoxHook::setAccessibleName(const QString& name) {
    TControlHook::setAccessibleName(name);
    if (TComboBox* box = comboBox(); box && !name.isEmpty()) nameChildWidgets(name, box);
}

// ---- accessibility ----

TAccessibleComboBox::TAccessibleComboBox(QWidget* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

QComboBox* TAccessibleComboBox::box() const { return qobject_cast<QComboBox*>(widget()); }

QString TAccessibleComboBox::text(QAccessible::Text t) const {
    QComboBox* b = box();
    QString text;
    // As the toolkit's interface on this platform: the name is what the box shows (a label
    // reaches the reader through its relation), and so is the value.
    if (b && (t == QAccessible::Name || t == QAccessible::Value)) {
        auto* own = qobject_cast<TComboBox*>(b);
        text = own ? own->displayText() : b->currentText();
    }
    // Down moves the focus here: F4 opens the list.
    if (b && t == QAccessible::Accelerator) text = QKeySequence(Qt::Key_F4).toString(QKeySequence::NativeText);
    return text.isEmpty() ? QAccessibleWidget::text(t) : text;
}

QRect TAccessibleComboBox::rect() const {
    // The scroll box that holds the box scrolls it into view first.
    QWidget* box = widget();
    for (QWidget* w = box ? box->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (dynamic_cast<TScrollBoxLink*>(w)) {
            TScrollBoxEnsureVisibleEvent event(box);
            QCoreApplication::sendEvent(w, &event);
            break;
        }
    }
    return QAccessibleWidget::rect();
}

QAccessible::State TAccessibleComboBox::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    QComboBox* b = box();
    s.expandable = true;
    s.expanded = b && b->view() && b->view()->isVisible();
    s.editable = b && b->isEditable();
    return s;
}

int TAccessibleComboBox::childCount() const {
    QComboBox* b = box();
    if (!b) return 0;
    return b->isEditable() ? 2 : 1;  // the list, and the line edit of an editable box
}

QAccessibleInterface* TAccessibleComboBox::child(int index) const {
    QComboBox* b = box();
    if (!b) return nullptr;
    if (index == 0) return QAccessible::queryAccessibleInterface(b->view());
    if (index == 1 && b->isEditable()) return QAccessible::queryAccessibleInterface(b->lineEdit());
    return nullptr;
}

int TAccessibleComboBox::indexOfChild(const QAccessibleInterface* child) const {
    QComboBox* b = box();
    if (!b || !child) return -1;
    if (child->object() == b->view()) return 0;
    if (b->isEditable() && child->object() == b->lineEdit()) return 1;
    return -1;
}

QAccessibleInterface* TAccessibleComboBox::childAt(int x, int y) const {
    QComboBox* b = box();
    if (b && b->isEditable() && b->lineEdit()) {
        const QRect r(b->lineEdit()->mapToGlobal(QPoint(0, 0)), b->lineEdit()->size());
        if (r.contains(x, y)) return child(1);
    }
    return nullptr;
}

QStringList TAccessibleComboBox::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

QString TAccessibleComboBox::localizedActionDescription(const QString& action) const {
    if (action == showMenuAction() || action == pressAction()) return QComboBox::tr("Open the combo box selection popup");
    return QAccessibleWidget::localizedActionDescription(action);
}

void TAccessibleComboBox::doAction(const QString& action) {
    QComboBox* b = box();
    if (!b || (action != showMenuAction() && action != pressAction())) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // A read-only box keeps its entry: its list does not open, as for the mouse.
    if (b->view()->isVisible()) b->hidePopup();
    else if (auto* own = qobject_cast<TComboBox*>(b); !own || !own->isReadOnly()) b->showPopup();
}

QStringList TAccessibleComboBox::keyBindingsForAction(const QString& action) const {
    if (action == showMenuAction() || action == pressAction())
        return {QKeySequence(Qt::Key_F4).toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(action);
}

void registerComboBoxAccessible() {
    installComboBoxAccessible();
    registerAccessible(QStringLiteral("TComboBox"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TAccessibleComboBox(w); });
}
