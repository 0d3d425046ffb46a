#include "remote/entry/accessibleget.h"

#include "lib_base/memory.h"
#include "lib_base/qtext.h"
#include "remote/entry/tget.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/utils/accessible.h"

#include <QApplication>

TAcessibleTGet::TAcessibleTGet(QWidget* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

TCustomGet* TAcessibleTGet::field() const { return qobject_cast<TCustomGet*>(widget()); }

void* TAcessibleTGet::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TAcessibleTGet::accessibleValue(TCustomGet* f) {
    if (!f || !f->value()) return QString();
    if (f->isStarPassword()) return QString();
    TGetSys& sys = f->getSys();
    const char type = f->value()->type();
    if (type == 'C' && !f->pictureText().isEmpty()) {
        if (f->pictureText().contains(QLatin1String("@r"), Qt::CaseInsensitive)) {
            char buffer[kGetValueLength + 1] = {};
            sys.GetValue(buffer, sizeof buffer);
            return toQString(buffer);
        }
        AutoChar raw(kGetValueLength, __FILE__, __LINE__);
        raw.memset(0, kGetValueLength);
        sys.GetRawText(raw);
        return toQString(raw.data()).leftJustified(sys.GetScrollWidth(), QLatin1Char(' '));
    }
    if (type == 'N') {
        char buffer[kGetValueLength + 1] = {};
        sys.GetDisplayText(buffer, sizeof buffer);
        QString t = toQString(buffer);
        if (f->pictureText().contains(QLatin1String("@e"), Qt::CaseInsensitive)) {
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            t.remove(QLatin1Char(','));
        }
        return t.rightJustified(f->maxLength(), QLatin1Char(' '));
    }
    return f->textWithoutPlaceholder();
}

QString TAcessibleTGet::readableText() const {
    TCustomGet* f = field();
    if (!f || f->isStarPassword()) return QString();
    return f->textWithoutPlaceholder();
}

QString TAcessibleTGet::text(QAccessible::Text t) const {
    TCustomGet* f = field();
    if (!f) return QString();
    if (t == QAccessible::Name) return f->accessibleName();
    if (t == QAccessible::Value) return accessibleValue(f);
    return QAccessibleWidget::text(t);
}

void TAcessibleTGet::setText(QAccessible::Text t, const QString& text) {
    TCustomGet* f = field();
    if (!f) return;
    if (t == QAccessible::Value && text.isEmpty()) {
        if (!f->hasFocus()) {
            f->setFocus(Qt::MouseFocusReason);
            f->ensureVisible();
            QApplication::processEvents();
        }
        // Clearing changes the value: it reaches the server as typing does.
        f->setModified(true);
        f->clear();
        return;
    }
    QAccessibleWidget::setText(t, text);
}

QAccessible::State TAcessibleTGet::state() const {
    TCustomGet* f = field();
    if (f && f->isStarPassword()) {
        QAccessible::State protectedOnly;
        protectedOnly.passwordEdit = true;
        return protectedOnly;
    }
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = f && !f->isReadOnly();
    s.readOnly = f && f->isReadOnly();
    return s;
}

QRect TAcessibleTGet::rect() const {
    if (TCustomGet* f = field()) f->accessibleEnsureVisible();
    return QAccessibleWidget::rect();
}

void TAcessibleTGet::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    TCustomGet* f = field();
    if (index == 0 && f && f->hasSelectedText() && !f->isStarPassword()) {
        *start = f->selectionStart();
        *end = f->selectionEnd();
    }
}

int TAcessibleTGet::selectionCount() const {
    TCustomGet* f = field();
    return f && f->hasSelectedText() ? 1 : 0;
}

void TAcessibleTGet::addSelection(int start, int end) { setSelection(0, start, end); }
void TAcessibleTGet::removeSelection(int) {
    if (TCustomGet* f = field()) f->deselect();
}
void TAcessibleTGet::setSelection(int, int start, int end) {
    if (TCustomGet* f = field()) f->setSelection(start, end - start);
}
int TAcessibleTGet::cursorPosition() const {
    TCustomGet* f = field();
    return f ? f->cursorPosition() : 0;
}
void TAcessibleTGet::setCursorPosition(int position) {
    if (TCustomGet* f = field()) f->setCursorPosition(position);
}
QString TAcessibleTGet::text(int start, int end) const { return readableText().mid(start, end - start); }
int TAcessibleTGet::characterCount() const { return int(readableText().length()); }
QRect TAcessibleTGet::characterRect(int) const { return QRect(); }
int TAcessibleTGet::offsetAtPoint(const QPoint&) const { return -1; }
void TAcessibleTGet::scrollToSubstring(int, int) {}
QString TAcessibleTGet::attributes(int offset, int* start, int* end) const {
    *start = *end = offset;
    return QString();
}

// Edits go through the picture like typing, so the picture decides what is taken.
void TAcessibleTGet::deleteText(int start, int end) {
    TCustomGet* f = field();
    if (!f || f->isReadOnly()) return;
    f->setSelection(start, end - start);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f, &del);
}

void TAcessibleTGet::insertText(int offset, const QString& text) {
    TCustomGet* f = field();
    if (!f || f->isReadOnly()) return;
    f->setCursorPosition(offset);
    const tString bytes = fromQString(text);
    f->insertText(QByteArray(bytes.c_str(), bytes.Length()));
}

void TAcessibleTGet::replaceText(int start, int end, const QString& text) {
    deleteText(start, end);
    insertText(start, text);
}

void registerGetAccessible() {
    registerAccessible(QStringLiteral("TGet"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TAcessibleTGet(w); });
}
