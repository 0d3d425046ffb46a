#include "remote/entry/multiget.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/entry/textfields.h"
#include "remote/messages/all_messages.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <memory>

// ---- the editor ----

TCustomMultiGet::TCustomMultiGet(TValue* value, QWidget* parent) : QTextEdit(parent), m_value(value) {
    setAcceptRichText(false);
    // Tab and Backtab move the focus; Ctrl+Tab types a tab character.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TApplication* app = application();
    if (app && app->interfaceMode() == QLatin1String("OCEAN")) {
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Base));
        setPalette(p);
    }
}

void TCustomMultiGet::syncValue() {
    storeCrLfText(this, m_value);
}

void TCustomMultiGet::setText(const QString& text, bool atEnd) {
    const int oldPos = textCursor().position();
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    {
        // The length check runs once the text and its state are in place.
        QSignalBlocker quiet(this);
        replaceText(shown);
        document()->setModified(false);
    }
    showScrollBarsFor(shown);
    QTextCursor c = textCursor();
    if (atEnd) {
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfBlock);
    } else {
        c.setPosition(std::min(oldPos, document()->characterCount() - 1));
    }
    setTextCursor(c);
    emit textChanged();
}

void TCustomMultiGet::replaceText(const QString& text) {
    wrapBeforeReplacing(this, text);
    setPlainText(text);
    settleWrap(this);
}

void TCustomMultiGet::appendText(const QString& added) {
    QString shown = added;
    shown.remove(QLatin1Char('\r'));
    // The last line as it was, to measure it with what joins it.
    const QString joined = document()->lastBlock().text() + shown.section(QLatin1Char('\n'), 0, 0);
    {
        QSignalBlocker quiet(this);
        // As with a whole new text, what the server adds is not something the user can undo.
        document()->setUndoRedoEnabled(false);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        wrapBeforeInserting(this, end, shown);
        end.insertText(shown);
        document()->setUndoRedoEnabled(true);
        document()->setModified(false);
    }
    showScrollBarsFor(joined + QLatin1Char('\n') + shown.section(QLatin1Char('\n'), 1));
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock);
    setTextCursor(c);
    emit textChanged();
}

qsizetype TCustomMultiGet::lengthWithinLimit() const {
    // The document's counts need no copy of the text: a text within both limits by far (nearly
    // every one, at every key) is not read.
    const qsizetype chars = document()->characterCount() - 1;
    const qsizetype breaks = document()->blockCount() - 1;
    if (chars <= kMultiGetLimit && chars * maxBytesPerUnit() + breaks <= lfbounds::kMaxTextBytes) return -1;
    const QString text = toPlainText();
    qsizetype keep = std::min<qsizetype>(text.size(), kMultiGetLimit);
    // no half of a character beyond the limit
    if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate()) --keep;
    keep = prefixWithinBytes(QStringView(text).left(keep), lfbounds::kMaxTextBytes, true);
    return keep < text.size() ? keep : -1;
}

bool TCustomMultiGet::additionFits(const QString& added) const {
    // The first added line joins the last line shown; carriage returns are not shown.
    qint64 line = document()->lastBlock().length() - 1;
    for (const QChar ch : added) {
        if (ch == QLatin1Char('\n')) line = 0;
        else if (ch != QLatin1Char('\r') && ++line > kMultiGetAddedLineLimit) return false;
    }
    return true;
}

// Scroll bars switched off are switched on when the lines shown need them; `lines` are the lines
// not yet measured, the height is that of the whole document.
void TCustomMultiGet::showScrollBarsFor(const QString& lines) {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QStringView line : QStringView(lines).tokenize(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        if (widest >= width()) break;
    }
    if (widest >= width() && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
        lineWrapMode() == NoWrap)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const qint64 count = document()->blockCount();
    if (count * metrics.lineSpacing() >= height() && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int TCustomMultiGet::selStartCrLf() const {
    const QTextCursor c = textCursor();
    return c.position() + c.blockNumber();
}

void TCustomMultiGet::goToLine(int line) {
    moveCursorToLine(this, line);
}

void TCustomMultiGet::cut() {
    if (!editable() || !(textInteractionFlags() & Qt::TextEditable)) return;
    QTextCursor c = textCursor();
    if (!c.hasSelection()) return;
    QApplication::clipboard()->setText(c.selection().toPlainText());
    c.removeSelectedText();
}

void TCustomMultiGet::copy() {
    const QTextCursor c = textCursor();
    if (c.hasSelection()) QApplication::clipboard()->setText(c.selection().toPlainText());
}

void TCustomMultiGet::paste() {
    if (!editable()) return;
    QString text = clipboardTextThroughCodePage();
    QTextCursor c = textCursor();
    // What lies beyond the limit is cut once it is in (the first kMultiGetLimit characters of the
    // whole stay): the part of a larger clipboard that could never stay is not put in and laid out
    // first. One character beyond the limit still goes in, so that the cut and its message come.
    const qsizetype room = qsizetype(kMultiGetLimit) - c.selectionStart() + 1;
    if (text.size() > room) text.truncate(std::max<qsizetype>(room, 1));
    wrapBeforeInserting(this, c, text);
    c.insertText(text);
    ensureCursorVisible();
}

void TCustomMultiGet::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) wrapBeforeInserting(this, textCursor(), source->text());
    QTextEdit::insertFromMimeData(source);
}

void TCustomMultiGet::doReplace(const QString& text) {
    QTextCursor c = textCursor();
    c.select(QTextCursor::WordUnderCursor);
    c.insertText(text);
    setTextCursor(c);
}

void TCustomMultiGet::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::ControlModifier) {
        const bool canEdit = !isReadOnly();
        switch (e->key()) {
        case Qt::Key_C:
            copy();
            return;
        case Qt::Key_V:
            if (canEdit) return paste();
            break;
        case Qt::Key_X:
            if (canEdit) return cut();
            break;
        case Qt::Key_Tab:
            if (canEdit) return textCursor().insertText(QStringLiteral("\t"));
            break;
        default:
            break;
        }
    }
    QTextEdit::keyPressEvent(e);
    emit onKeepClientUp();
}

void TCustomMultiGet::inputMethodEvent(QInputMethodEvent* e) {
    QTextEdit::inputMethodEvent(e);
    if (!e->commitString().isEmpty() && !isReadOnly()) emit onKeepClientUp();
}

void TCustomMultiGet::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The press arrives in the viewport's coordinates; the server counts from the editor's frame.
        const QPoint p = viewport()->mapTo(this, e->position().toPoint());
        emit rclicked(zrint(p.x()), zrint(p.y()));
    }
    QTextEdit::mousePressEvent(e);
}

void TCustomMultiGet::focusOutEvent(QFocusEvent* e) {
    if (!isReadOnly() && isFocusKeyReason(e->reason())) {
        syncValue();
        emit onNeedUpdateServerValue();
    }
    QTextEdit::focusOutEvent(e);
}

QMenu* TCustomMultiGet::buildContextMenu() {
    const QTextCursor c = textCursor();
    TEditMenuState state;
    state.canUndo = document()->isUndoAvailable();
    state.canRedo = document()->isRedoAvailable();
    state.editable = !isReadOnly();
    state.selected = c.hasSelection();
    state.present = !document()->isEmpty();
    TEditMenuActions actions;
    actions.undo = [this] { undo(); };
    actions.redo = [this] { redo(); };
    actions.cut = [this] { cut(); };
    actions.copy = [this] { copy(); };
    actions.paste = [this] { paste(); };
    actions.clear = [this] {
        if (!isReadOnly()) textCursor().removeSelectedText();
    };
    actions.selectAll = [this] { selectAll(); };
    return buildEditContextMenu(this, state, actions);
}

void TCustomMultiGet::contextMenuEvent(QContextMenuEvent* e) {
    execEditContextMenu(buildContextMenu(), e->globalPos());
}

void TMultiGet::focusInEvent(QFocusEvent* e) {
    TCustomMultiGet::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    if (isFocusKeyReason(r)) emit onFocusChanged(true, TFocusEventReason(r));
}

void TMultiGet::focusOutEvent(QFocusEvent* e) {
    TCustomMultiGet::focusOutEvent(e);
    const Qt::FocusReason r = e->reason();
    if (isFocusKeyReason(r) || r == Qt::OtherFocusReason) emit onFocusChanged(false, TFocusEventReason(r));
    update();
}

// ---- the hook ----

TMultiGetHook::TMultiGetHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    // A stopwatch, not the time of day: the interval must survive midnight.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    setClock([timer] { return int64_t(timer->elapsed()); });
}

TMultiGetHook::~TMultiGetHook() {
    if (TMultiGet* e = m_editor.data()) e->bindValue(nullptr);
}

void TMultiGetHook::setClock(Clock clock) {
    m_clock = std::move(clock);
    m_lastSend = m_clock();
}

QWidget* TMultiGetHook::createWidget() {
    auto* e = new TMultiGet(&m_value, containerWidget());
    m_editor = e;
    return e;
}

void TMultiGetHook::connectSignals() {
    TControlHook::connectSignals();
    TMultiGet* e = m_editor.data();
    if (!e) return;
    connect(e, &TCustomMultiGet::onNeedUpdateServerValue, this, &TMultiGetHook::doUpdateServerValue,
            Qt::UniqueConnection);
    connect(e, &QTextEdit::textChanged, this, &TMultiGetHook::onTextChanged, Qt::UniqueConnection);
    connect(e, &TCustomMultiGet::onKeepClientUp, this, &TMultiGetHook::keepClientUp, Qt::UniqueConnection);
}

void TMultiGetHook::ExecMessage(TReceiveMessage* message) {
    TMultiGet* e = m_editor.data();
    switch (message->code) {
    case MESSAGE_ZR_SETWORDWRAP::Code:
        if (e)
            e->setLineWrapMode(static_cast<MESSAGE_ZR_SETWORDWRAP*>(message)->wordWrap
                                   ? QTextEdit::WidgetWidth
                                   : QTextEdit::NoWrap);
        return;
    case MESSAGE_ZR_SETALWVSCR::Code:
        if (e)
            e->setVerticalScrollBarPolicy(static_cast<MESSAGE_ZR_SETALWVSCR*>(message)->alwaysVScroll
                                              ? Qt::ScrollBarAsNeeded
                                              : Qt::ScrollBarAlwaysOff);
        return;
    case MESSAGE_ZR_MEMOENABLESCROLLS::Code: {
        auto* m = static_cast<MESSAGE_ZR_MEMOENABLESCROLLS*>(message);
        const Qt::ScrollBarPolicy policy = m->enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        if (e && m->vertical)
            e->setVerticalScrollBarPolicy(policy);
        else if (e)
            e->setHorizontalScrollBarPolicy(policy);
        return;
    }
    case MESSAGE_ZR_MEMOAPPENDTEXT::Code: {
        if (!e) return;
        const tString& added = static_cast<MESSAGE_ZR_MEMOAPPENDTEXT*>(message)->text;
        const QString addedText = toQString(added);
        if (!e->additionFits(addedText)) {
            // Refused whole: the value and what is shown stay alike.
            lfbounds::logRefused("TMultiGetHook", "ZR_MEMOAPPENDTEXT making a line longer than 65,536 characters");
            return;
        }
        // Text typed and not yet sent stays: it is the start of the new text and still goes out.
        const bool typed = e->document()->isModified();
        if (typed) e->syncValue();
        // The value's length is kept with it, and the addition goes after it in place: an append
        // costs what it adds, not what the memo already holds.
        const int oldLength = m_value.type() == 'C' ? m_value.size() : 0;
        if (int64_t(oldLength) + added.Length() > lfbounds::kMaxTextBytes) {
            // More than a value holds: the text is shown whole and cut at the limit with its
            // message, and the value takes what stays (still to be sent).
            e->appendText(addedText);
            e->syncValue();
            if (typed) e->document()->setModified(true);
            return;
        }
        m_value.appendString(added.c_str(), added.Length());
        e->appendText(addedText);
        e->document()->setModified(typed);
        return;
    }
    case MESSAGE_ZR_MEMOGO::Code:
        if (e) e->goToLine(static_cast<MESSAGE_ZR_MEMOGO*>(message)->line);
        return;
    case MESSAGE_ZR_SETUSECORRETOR::Code:
        return;
    case MESSAGE_ZR_GETSELSTART::Code:
        static_cast<MESSAGE_ZR_GETSELSTART*>(message)->selStart = e ? e->selStartCrLf() : 0;
        return;
    case MESSAGE_ZR_SETNOBORDER::Code:
        if (e) e->setFrameStyle(QFrame::NoFrame);
        return;
    default:
        TControlHook::ExecMessage(message);
        return;
    }
}

void TMultiGetHook::setEnabled(bool on) {
    TMultiGet* e = m_editor.data();
    if (!e) return;
    // A disabled memo stays scrollable, selectable and copyable: it only stops taking edits and
    // takes the colours of disabled text.
    e->setReadOnly(!on);
    const QPalette app = QApplication::palette();
    const QPalette::ColorGroup from = on ? QPalette::Active : QPalette::Disabled;
    QPalette p = e->palette();
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(role, app.color(from, role));
    e->setPalette(p);
    e->update();
}

void TMultiGetHook::setReadOnly(bool on) {
    if (TMultiGet* e = m_editor.data()) e->setReadOnly(on);
}

bool TMultiGetHook::updateServerValue() {
    TMultiGet* e = m_editor.data();
    if (!e || !e->document()->isModified()) return false;
    e->document()->setModified(false);
    auto* m = new MESSAGE_ZR_UPDATEGETSERVERVALUE(objectId());
    e->syncValue();
    m->value = m_value;
    SendMessage(m);
    m_lastSend = m_clock();
    return true;
}

void TMultiGetHook::updateClientValue() {
    TMultiGet* e = m_editor.data();
    if (!e) return;
    const char* text = m_value.type() == 'C' ? m_value.asString() : nullptr;
    e->setText(toQString(text ? text : ""), false);
}

void TMultiGetHook::keepClientUp() {
    TMultiGet* e = m_editor.data();
    if (!e || m_clock() - m_lastSend < kMultiGetKeepAliveMs) return;
    // The document stays modified: the send on leaving the field still follows.
    auto* m = new MESSAGE_ZR_UPDATESERVERVALUE(objectId());
    e->syncValue();
    m->value = m_value;
    m_lastSend = m_clock();
    SendMessage(m);
}

void TMultiGetHook::onTextChanged() {
    TMultiGet* e = m_editor.data();
    if (!e || m_cutting) return;
    const qsizetype keep = e->lengthWithinLimit();
    if (keep < 0) return;
    m_cutting = true;
    e->replaceText(e->toPlainText().left(keep));
    e->moveCursor(QTextCursor::End);
    e->document()->setModified(true);
    m_cutting = false;
    showCriticalDialog(
        e, trText("O texto a ser inserido ultrapassa o limite máximo do campo, e por este motivo foi "
                  "cortado, por favor reformule o texto."));
}
