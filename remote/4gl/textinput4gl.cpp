#include "remote/4gl/textinput4gl.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

// ---- t4JSLineEdit ----

t4JSLineEdit::t4JSLineEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    if (QAccessible::isActive()) setObjectName(QStringLiteral("%1.fld").arg(name));
}

// ---- t4JSInputText ----

namespace {

bool allBlanks(const QString& s) {
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}

} // namespace

t4JSInputText::t4JSInputText(t4JSForm* form, uint16_t id, t4JSInputHook* hook, const QString& name)
    : t4JSInputText(form ? form->fieldParent() : nullptr, form, id, hook, name) {}

t4JSInputText::t4JSInputText(QWidget* parent, t4JSForm* form, uint16_t id, t4JSInputHook* hook,
                             const QString& name)
    : t4JSLineEdit(parent, name), t4JSInputAbs(form, id, hook, name) {
    setUp();
}

void t4JSInputText::setUp() {
    setKindWidget(fourgl::KindText, this, this);
    setFocusPolicy(Qt::NoFocus);
    QLineEdit::setReadOnly(true);
    m_column = m_line = m_width = m_lines = 1;
    QPalette p = palette();
    p.setColor(backgroundRole(), Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFont(fourGLScheme().font());
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void t4JSInputText::copyShiftFrom(t4JSInputAbs* other) {
    if (!other) return;
    m_upshift = other->upshift();
    m_downshift = other->downshift();
}

void t4JSInputText::setExpanded(bool on) {
    m_expandedFlag = on;
    QLineEdit::setReadOnly(on);
}

void t4JSInputText::setValueText(const QString& text) {
    t4JSMainWindow* mw = mainWindow();
    if (m_type == 'N') {
        tString fitted = fromQString(text);
        fitNumberToWidth(fitted, displayWidth());
        QString shown = toQString(fitted);
        if (fieldWidth() != displayWidth() && shown.size() > fieldWidth() && displayWidth() > fieldWidth())
            shown.remove(0, displayWidth() - fieldWidth());
        if (mw) mw->setValue(shown);
        m_value = shown;
        showText(shown);
        return;
    }
    if (mw) mw->setValue(text);
    m_value = text;
    if (text.size() > visibleWidth() && m_type == 'T' && m_picture.isEmpty() && !isExpanded())
        if (t4JSWindow* w = fieldWindow()) {
            w->expandInput(this);
            w->expandedInput()->selectAllIfFocused();
        }
    showText(text);
}

void t4JSInputText::showText(const QString& text) {
    // A value shown is no edit of the user: it must not come back through setText (no autonext
    // submit, no cleared "NC", no value cut to the line edit's length).
    const bool was = std::exchange(m_inSetText, true);
    QLineEdit::setText(text);
    m_inSetText = was;
}

void t4JSInputText::prepareInput() {
    if (m_picture.isEmpty() || !text().isEmpty() || cursorPosition() != 0) return;
    setText(QString());
    setCursorPosition(0);
}

void t4JSInputText::markUnchanged() {
    if (t4JSMainWindow* mw = mainWindow()) mw->setOtherParms(QStringLiteral("NC"));
}

QWidget* t4JSInputText::widget() const {
    if (m_expandedFlag)
        if (t4JSWindow* w = fieldWindow(); w && w->expandedInput()) return w->expandedInput();
    return const_cast<t4JSInputText*>(this);
}

void t4JSInputText::setType(char type) {
    m_type = type;
    setAlignment(type == 'N' || type == 'I' ? Qt::AlignRight : Qt::AlignLeft);
}

void t4JSInputText::setPicture(const QString& picture) {
    m_picture = picture;
    // With a picture the edit routines call setText themselves.
    if (!picture.isEmpty()) disconnect(this, &QLineEdit::textChanged, this, &t4JSInputText::setText);
}

void t4JSInputText::setMaxLength(int n) {
    // What a line edit holds: its own arithmetic on the length takes no more (nor less than none).
    m_maxLength = lfbounds::cellCount(n);
    QLineEdit::setMaxLength(m_maxLength);
}

void t4JSInputText::checkMaxLength(int length) {
    if (length == 0) ThrowAssert("..\\remote\\t4jsinputtext", 571, "Invalid length");
}

void t4JSInputText::setGreyed(bool on) {
    m_greyed = on;
    if (on) setBackgroundColor(QColor(240, 240, 240));
}

void t4JSInputText::selectAllIfFocused() {
    if (isEnabled() && hasFocus()) selectAll();
}

void t4JSInputText::beginInput() {
    QLineEdit::setReadOnly(false);
    m_inInput = true;
    setFocusPolicy(Qt::StrongFocus);
    if (m_picture.isEmpty())
        connect(this, &QLineEdit::textChanged, this, &t4JSInputText::setText, Qt::UniqueConnection);
    if (t4JSMainWindow* mw = mainWindow())
        connect(this, &QLineEdit::returnPressed, mw, &t4JSMainWindow::submit, Qt::UniqueConnection);
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void t4JSInputText::endInput() {
    QLineEdit::setReadOnly(true);
    m_inInput = false;
    setFocusPolicy(Qt::NoFocus);
    disconnect(this, &QLineEdit::textChanged, this, &t4JSInputText::setText);
    if (t4JSMainWindow* mw = mainWindow())
        disconnect(this, &QLineEdit::returnPressed, mw, &t4JSMainWindow::submit);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    deselect();
}

void t4JSInputText::selectOnEntry() {
    if ((m_type == 'N' || m_type == 'D') && hasFocus()) selectAll();
}

void t4JSInputText::focusLost() {
    runFocusOut();
}

QString t4JSInputText::applyShiftAndPicture(const QString& text) const {
    QString s = text;
    if (m_upshift)
        s = s.toUpper();
    else if (m_downshift)
        s = s.toLower();
    if (m_picture.isEmpty()) return s;
    const QString& p = m_picture;
    const qsizetype n = p.size();
    const qsizetype length = s.size();
    qsizetype L = length, k = 0;
    const bool right = p.startsWith(u' ');
    auto take = [&]() {
        const QChar c = k < length ? s[k] : QChar(u' ');
        ++k;
        return c;
    };
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar pc = p[i];
        if (pc == u'd') return s;
        if (pc != u'#' && pc != u'A' && pc != u'X') {
            out += pc;
            if (k < length && s[k] == pc) ++k;
            continue;
        }
        if (!right) {
            out += i < L ? take() : QChar(u' ');
            continue;
        }
        // Right alignment: blanks until the text fits at the end.
        while (i >= L && i + L >= n)
            ++L;
        if (i + L < n)
            out += u' ';
        else
            out += take();
    }
    return s.size() == 0 ? s : out;
}

void t4JSInputText::setText(const QString& text) {
    if (m_inSetText) return; // the shown text changing again comes back here
    m_inSetText = true;
    QString s = text;
    if (!s.isEmpty() && !allBlanks(s)) s = applyShiftAndPicture(s);
    const bool selected = hasSelectedText();
    const int cursor = cursorPosition();
    setValueText(s);
    setCursorPosition(cursor);
    t4JSMainWindow* mw = mainWindow();
    // Typing clears a pending "NC".
    if (mw && isEnabled() && !mw->otherParms().isEmpty()) mw->setOtherParms(QString());
    const bool full = s.size() == maxLength();
    if (full && m_type == 'T' && m_picture.isEmpty() && !isExpanded()) {
        QLineEdit::setReadOnly(true);
        m_inInput = false;
        setCursorPosition(m_savedCursor);
        if (t4JSWindow* w = fieldWindow()) {
            m_expanding = true;
            w->expandInput(this);
            m_expanding = false;
        }
    } else if (full && m_autoNext &&
               (m_picture.isEmpty() || (m_picture.size() == cursorPosition() + 1 && !selected))) {
        m_inSetText = false;
        if (mw) mw->setKey(QStringLiteral("RETURN_F"));
        emit returnPressed();
        return;
    }
    m_inSetText = false;
}

void t4JSInputText::sendKey(const QString& key) {
    if (t4JSMainWindow* mw = mainWindow()) {
        mw->setKey(key);
        mw->submit();
    }
}

t4JSInputText::PictureResult t4JSInputText::pictureKey(QKeyEvent* event) {
    const int key = event->key();
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Left:
    // Return and Enter end the input as in a field without a picture; they are no character of it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PictureResult::Pass;
    case Qt::Key_Delete:
        if (t4JSWindow* w = fieldWindow())
            w->showError(QStringLiteral("You cannot use this editing feature because a picture exists."));
        return PictureResult::Refused;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return PictureResult::Pass;
    const bool back = key == Qt::Key_Backspace;
    if (!back && event->text().isEmpty()) return PictureResult::Pass;
    const QChar c = back ? QChar(u' ') : event->text().at(0);
    const qsizetype n = m_picture.size();
    auto literal = [](QChar pc) { return pc != u'A' && pc != u'X' && pc != u'#'; };
    if (back && hasSelectedText()) {
        // BackSpace over a selection empties it in place, the literals staying, as a key typed
        // over it does; the character before it stays.
        QString t = text();
        for (qsizetype j = t.size(); j < n; ++j)
            t += literal(m_picture[j]) ? m_picture[j] : QChar(u' ');
        const qsizetype start = selectionStart();
        const qsizetype end = std::min<qsizetype>(start + selectedText().size(), std::min(n, t.size()));
        for (qsizetype j = start; j < end; ++j)
            if (!literal(m_picture[j])) t[j] = u' ';
        setText(t);
        setCursorPosition(int(start));
        return PictureResult::Accepted;
    }
    qsizetype i = hasSelectedText() ? selectionStart() : cursorPosition();
    // The selection a typed key replaces (moving the cursor past literals below clears it).
    const qsizetype selected = back || !hasSelectedText() ? 0 : selectedText().size();
    const qsizetype from = i;
    if (back) {
        if (i == 0) return PictureResult::Refused;
        --i;
        setCursorPosition(int(i));
    }
    while (i >= 0 && i < n && m_picture[i] != QChar(0) && literal(m_picture[i])) {
        i += back ? -1 : 1;
        setCursorPosition(int(std::max<qsizetype>(0, i)));
    }
    if (i < 0 || i >= n || m_picture[i] == QChar(0)) return PictureResult::Refused;
    const QChar pc = m_picture[i];
    const bool ok =
        pc == u'X' || (pc == u'A' && c >= u'A' && c <= u'z') || (pc == u'#' && (c.isDigit() || c == u' '));
    if (!ok) return PictureResult::Refused;
    QString t = text();
    // A text shorter than the picture (an empty field) takes the picture's literals where it
    // has no characters, so that the rebuild finds them in place.
    for (qsizetype j = t.size(); j < n; ++j)
        t += literal(m_picture[j]) ? m_picture[j] : QChar(u' ');
    // A key typed over selected text replaces the selection: its characters become blanks first
    // (the literals stay), or the key would only overwrite the first of them and the rest of the
    // old value would stay behind the value typed.
    const qsizetype end = std::min<qsizetype>(from + selected, std::min(n, t.size()));
    for (qsizetype j = from; j < end; ++j)
        if (!literal(m_picture[j])) t[j] = u' ';
    t[i] = c;
    setCursorPosition(int(i));
    setText(t);
    setCursorPosition(int(back ? i : i + 1));
    return PictureResult::Accepted;
}

void t4JSInputText::insertChars(const QString& chars) {
    QString t = text();
    const int limit = maxLength();
    const int start = cursorPosition();
    // The keys typed over a selection take its place in either typing mode: they are inserted
    // until the cursor is placed elsewhere or another key comes.
    const bool run = m_runAt >= 0 && start == m_runAt;
    int pos = start;
    for (QChar c : chars) {
        if (pos >= limit) break;
        if (m_insertMode || run || pos >= t.size())
            t.insert(pos, c);
        else
            t[pos] = c;
        ++pos;
    }
    t.truncate(limit);
    m_savedCursor = start + 1;
    setText(t);
    // A field that has just expanded goes on in the expanded input, which took the cursor.
    if (!m_expandedFlag) setCursorPosition(pos >= limit ? limit - 1 : pos);
    m_runAt = run && !m_expandedFlag ? cursorPosition() : -1;
}

bool t4JSInputText::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier && m_inInput && !QLineEdit::isReadOnly()) {
            if (t4JSMainWindow* mw = mainWindow()) mw->setLastKey(key->text());
            emit returnPressed();
            return true;
        }
    }
    return t4JSLineEdit::event(event);
}

void t4JSInputText::keyPressEvent(QKeyEvent* event) {
    const int run = std::exchange(m_runAt, -1);  // only a typed key goes on with it
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    t4JSMainWindow* mw = mainWindow();
    // A read-only field (no-entry, out of input, expanded) takes no edit of ours; the line edit's
    // own handling knows it is read-only.
    const bool editable = !QLineEdit::isReadOnly();
    if (control && key == Qt::Key_D) {
        if (editable) setText(text().left(cursorPosition()));
        return;
    }
    if (control && key != Qt::Key_Control) {
        if (key == Qt::Key_Insert && hasSelectedText()) {
            m_savedSelection = selectedText();
            copy();
        }
        sendKey(t4JSApplication::controlKeyName(key));
        return;
    }
    const bool edge = maxLength() == fieldWidth();
    if (key == Qt::Key_Left && edge && (cursorPosition() == 0 || isArrayField())) {
        sendKey(QStringLiteral("LEFT"));
        return;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        m_insertMode = !m_insertMode;
        return;
    }
    if (key == Qt::Key_Right && edge && cursorPosition() == text().size()) {
        sendKey(QStringLiteral("RIGHT"));
        return;
    }
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        sendKey(key == Qt::Key_PageDown ? QStringLiteral("NEXTPAGE") : QStringLiteral("PREVPAGE"));
        return;
    }
    if (!m_picture.isEmpty() && !alt && !control && editable) {
        // The last key is known before an accepted key fills the field and autonext submits.
        if (mw && !event->text().isEmpty()) mw->setLastKey(event->text());
        switch (pictureKey(event)) {
        case PictureResult::Refused:
            if (key == Qt::Key_Left || key == Qt::Key_Right) QLineEdit::keyPressEvent(event);
            return;
        case PictureResult::Accepted:
            return;
        case PictureResult::Pass:
            break;
        }
    }
    if (mw) mw->setLastKey(event->text());
    if (key == Qt::Key_End) setCursorPosition(int(text().size()));
    const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint() && key != Qt::Key_Return &&
                           key != Qt::Key_Enter;
    if (hasSelectedText() && editable && !(mods & Qt::AltModifier) &&
        (printable || key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        // The selection goes as in any editor (an array's line too); a key typed over it, or the
        // keys typed once BackSpace or Delete took it, take its place and go on in its place.
        QLineEdit::keyPressEvent(event);
        m_runAt = cursorPosition();
        return;
    }
    if (hasSelectedText() || event->text().isEmpty()) {
        if (key == Qt::Key_Insert && mods == Qt::ShiftModifier && editable) {
            const int cursor = cursorPosition();
            del();
            QString t = text().trimmed();
            QLineEdit::setText(t);
            if (cursor <= t.size()) setCursorPosition(cursor);
            paste();
            return;
        }
        // An array's line leaves the other keys to the array; Return, Enter, Home and Right are
        // the field's there too (dropped while text was selected, Return would not end the input).
        const bool fieldKey =
            key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Home || key == Qt::Key_Right;
        if ((isArrayField() && !fieldKey) || key == Qt::Key_End) return;
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (printable && editable) {
        m_runAt = run;
        insertChars(event->text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void t4JSInputText::inputMethodEvent(QInputMethodEvent* event) {
    if (QLineEdit::isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const QPointer<t4JSInputText> self(this);
    const QString commit = event->commitString();
    const bool composing = !event->preeditString().isEmpty();
    m_composition.end(*this, [this](QInputMethodEvent* shown) { QLineEdit::inputMethodEvent(shown); });
    for (QChar c : commit) {
        if (!self || QLineEdit::isReadOnly()) break;  // the field filled and the input went on elsewhere
        if (!c.isPrint()) continue;
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        keyPressEvent(&typed);
    }
    if (!self) return;
    if (composing && !QLineEdit::isReadOnly()) {
        m_composition.begin(*this, *event, [this](QInputMethodEvent* shown) { QLineEdit::inputMethodEvent(shown); });
    }
    event->accept();
}

void t4JSInputText::paste() {
    if (QLineEdit::isReadOnly()) return; // a pending paste waits for a field that takes it
    t4JSWindow* w = fieldWindow();
    QString source = w && w->hasPendingPaste() ? w->takePendingPaste() : QApplication::clipboard()->text();
    source.remove(u'\r');
    source.remove(u'\n');
    source.remove(u'\t');
    if (const qsizetype nul = source.indexOf(QChar(0)); nul >= 0) source.truncate(nul);
    const int limit = maxLength();
    if (m_autoNext && m_type != 'T' && source.size() > limit && w) {
        w->setPendingPaste(source.mid(limit));
        source.truncate(limit);
    }
    QString t = text();
    qsizetype at = cursorPosition();
    if (!m_savedSelection.isEmpty()) {
        const qsizetype n = m_savedSelection.size();
        if (at >= n && t.mid(at - n, n) == m_savedSelection) {
            t.remove(at - n, n);
            at -= n;
        } else if (t.mid(at, n) == m_savedSelection) {
            t.remove(at, n);
        }
        m_savedSelection.clear();
    }
    t.insert(at, source);
    m_pasting = true;
    setText(t);
    m_pasting = false;
    if (!m_expandedFlag) setCursorPosition(int(std::min<qsizetype>(at + source.size(), text().size())));
}

void t4JSInputText::runFocusOut() {
    if (text().size() > fieldWidth() && !m_pasting) setCursorPosition(0);
}

void t4JSInputText::focusInEvent(QFocusEvent* event) {
    if (t4JSWindow* w = fieldWindow(); w && w->hasPendingPaste()) paste();
    QLineEdit::focusInEvent(event);
    if (hasFocus()) selectAll();
}

void t4JSInputText::focusOutEvent(QFocusEvent* event) {
    runFocusOut();
    QLineEdit::focusOutEvent(event);
}

void t4JSInputText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    t4JSMainWindow* mw = mainWindow();
    if (!m_inInput || (mw && mw->promptMode())) {
        setFocus(Qt::MouseFocusReason);
        runFocusOut();
        return;
    }
    if (mw && mw->focusedId() != id()) {
        mw->setLastKey(QStringLiteral("CLICK"));
        mw->setKey(QStringLiteral("CLICK"));
        focusRequested();
        emit clicked();
    }
    QLineEdit::mousePressEvent(event);
}

void t4JSInputText::focusRequested() {
    if (!m_inInput) return;
    setCursorPosition(int(text().size()));
    t4JSMainWindow* mw = mainWindow();
    if (mw) mw->setFocusedID(id());
    if (t4JSWindow* w = fieldWindow()) w->setCurrentField(this);
    if (mw) mw->submit();
}

void t4JSInputText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_inInput) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    sendKey(QStringLiteral("DBLCLICK"));
}

QMenu* t4JSInputText::createFieldMenu() {
    m_savedSelection = selectedText();
    auto* menu = new QMenu(this);
    const bool selected = hasSelectedText();
    const bool editable = !QLineEdit::isReadOnly();
    QAction* a = menu->addAction(QStringLiteral("Undo"), this, &QLineEdit::undo);
    a->setEnabled(isUndoAvailable());
    a = menu->addAction(QStringLiteral("Redo"), this, &QLineEdit::redo);
    a->setEnabled(isRedoAvailable());
    menu->addSeparator();
    a = menu->addAction(QStringLiteral("Cut  <Shift>+<Delete>"), this, &QLineEdit::cut);
    a->setEnabled(editable && selected);
    a = menu->addAction(QStringLiteral("Copy  <Ctrl>+<Insert>"), this, &QLineEdit::copy);
    a->setEnabled(selected);
    a = menu->addAction(QStringLiteral("Paste  <Shift>+<Insert>"), this, &t4JSInputText::paste);
    a->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    a = menu->addAction(QStringLiteral("Clear"), this, &QLineEdit::clear);
    a->setEnabled(editable && !text().isEmpty() && selected);
    menu->addSeparator();
    a = menu->addAction(QStringLiteral("Select All"), this, &QLineEdit::selectAll);
    a->setEnabled(!text().isEmpty());
    return menu;
}

void t4JSInputText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createFieldMenu();
    menu->exec(event->globalPos());
    delete menu;
}

// ---- t4JSExpandedInput ----

t4JSExpandedInput::t4JSExpandedInput(t4JSWindow* window)
    : t4JSInputText(window, nullptr, 0, nullptr, QString()), m_window(window) {
    hide();
    move(window->cellToPoint(1, window->lines()) + QPoint(3, 7));
    resize(t4JSWindow::cellsToSize(window->columns() - 1, 1));
}

void t4JSExpandedInput::setExpanded(bool) {
    ThrowAssert("t4jsexpandedinput", 17, "Cannot expand an expanded field.");
}

void t4JSExpandedInput::expand(t4JSInputAbs* field) {
    t4JSWindow* w = m_window.data();
    if (!field || !w) return;
    show();
    raise();
    m_field = field;
    m_fieldWidget = field->fieldWidget();
    field->setExpanded(true);
    copyShiftFrom(field);
    m_form = field->form();
    if (t4JSMainWindow* mw = w->mainWindow())
        m_submitted = connect(mw, &t4JSMainWindow::submited, this, &t4JSExpandedInput::cleanThisMessUp,
                              Qt::UniqueConnection);
    beginInput();
    w->setFieldFocusWidget(this);
    QWidget::setEnabled(true);
    setFocus(Qt::OtherFocusReason);
    field->endInput();
    setType('T');
    setMaxLength(w->columns() - 2);
    setValueText(field->value());
    m_changed =
        connect(this, &QLineEdit::textChanged, this, &t4JSExpandedInput::checkNeed, Qt::UniqueConnection);
    setAutoNext(field->autoNext());
    if (field->isExpanding() && !field->isPasting())
        if (QLineEdit* edit = field->lineEdit()) setCursorPosition(edit->cursorPosition());
}

void t4JSExpandedInput::checkNeed(const QString& text) {
    if (m_field && m_fieldWidget && text.size() < m_field->visibleWidth()) cleanThisMessUp();
}

void t4JSExpandedInput::cleanThisMessUp() {
    const int cursor = cursorPosition();
    disconnect(m_submitted);
    disconnect(m_changed);
    t4JSInputAbs* field = m_fieldWidget ? m_field : nullptr;
    m_field = nullptr;
    m_fieldWidget.clear();
    hide();
    if (!field) return;
    field->setValueText(value());
    field->setExpanded(false);
    field->beginInput();
    t4JSWindow* w = m_window.data();
    if (QWidget* fw = field->fieldWidget()) {
        if (w) w->setFieldFocusWidget(fw);
        fw->setEnabled(true);
        fw->setFocus(Qt::OtherFocusReason);
    }
    if (t4JSMainWindow* mw = w ? w->mainWindow() : nullptr) mw->setLastFocusedField(field);
    if (QLineEdit* edit = field->lineEdit()) edit->setCursorPosition(cursor);
}

void register4GLTextField() {
    register4GLFieldMaker(fourgl::KindText, [](const t4JSFieldArgs& a) -> t4JSInputAbs* {
        return new t4JSInputText(a.form, a.id, a.hook, a.name);
    });
}
