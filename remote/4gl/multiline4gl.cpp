#include "remote/4gl/multiline4gl.h"

#include "lib_base/bounds.h"

#include "remote/4gl/actions4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocumentFragment>

t4JSMultiLineInputText::t4JSMultiLineInputText(const t4JSFieldArgs& args)
    : QTextEdit(args.form ? args.form->fieldParent() : nullptr),
      t4JSInputAbs(args.form, args.id, args.hook, args.name) {
    setKindWidget(fourgl::KindMultiLine, this);
    if (fourGLNamesWanted()) setObjectName(QStringLiteral("%1.mfld").arg(args.name));
    setAcceptRichText(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMidLineWidth(2);
    setFocusPolicy(Qt::NoFocus);
    m_column = m_line = m_width = m_lines = 1;
    setFont(fourGLScheme().font());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillBackground(this, QColor(255, 255, 255));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    show();
}

bool t4JSMultiLineInputText::handleArrowKey(const QKeySequence& key) {
    const int k = key.isEmpty() ? 0 : key[0].key();
    if (k != Qt::Key_Up && k != Qt::Key_Down) return false;
    moveCursor(k == Qt::Key_Up ? QTextCursor::Up : QTextCursor::Down);
    return true;
}

namespace {

// True when `text` holds a run of more than `width` characters without a blank: a word that no
// line of the field holds.
bool hasWordLongerThan(const QString& text, qsizetype width) {
    qsizetype run = 0;
    for (const QChar c : text)
        if (c.isSpace()) run = 0;
        else if (++run > width) return true;
    return false;
}

}  // namespace

void t4JSMultiLineInputText::setValueText(const QString& given) {
    // The field holds its lines x width characters: a longer value from the server is cut.
    QString text = given;
    if (m_maxChars > 0 && text.size() > m_maxChars) {
        lfbounds::logBounded("t4JSMultiLineInputText", "value length", text.size(), m_maxChars);
        text.truncate(m_maxChars);
    }
    if (t4JSMainWindow* mw = mainWindow()) mw->setValue(text);
    m_value = text;
    if (toPlainText() == text) return;
    // A word longer than a line is broken anywhere in either mode; with one in the text the whole
    // text is, because the toolkit's word-first layout looks for the word's end again at every
    // line (a word of a million characters held the window for minutes). The mode goes to
    // anywhere before the text comes and back to words after it has, so that no layout of a long
    // word is ever made word-first.
    const bool anywhere = hasWordLongerThan(text, std::max(1, fieldWidth()));
    if (anywhere) setWordWrapMode(QTextOption::WrapAnywhere);
    // Always plain text: a value that looks like markup is still the value, character for
    // character, and the next edit must send it back unchanged.
    const int position = textCursor().position();
    {
        const QSignalBlocker quiet(this);
        setPlainText(text);
    }
    if (!anywhere) setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(position, int(text.size())));
    setTextCursor(cursor);
}

void t4JSMultiLineInputText::setText() {
    QString text = toPlainText();
    if (m_upshift)
        text = text.toUpper();
    else if (m_downshift)
        text = text.toLower();
    // The limit holds for every change: a paste or a composed text is cut to fit.
    if (m_maxChars > 0 && text.size() > m_maxChars) text.truncate(m_maxChars);
    setValueText(text);
}

void t4JSMultiLineInputText::resizeToCells() {
    setViewportMargins(0, 0, 0, 0);
    const int c = std::max(7, QFontMetrics(currentFont()).horizontalAdvance(QLatin1Char('X')));
    // The cells are bounded; the pixels of a field thousands of cells wide within a widget's.
    resize(lfbounds::extent(int64_t(c) * (fieldWidth() + 1) + 3), lfbounds::extent(int64_t(lines()) * 13));
}

void t4JSMultiLineInputText::setBackgroundColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
    QTextCharFormat format = currentCharFormat();
    format.setBackground(colour);
    setCurrentCharFormat(format);
    setAutoFillBackground(true);
}

void t4JSMultiLineInputText::submitFromMainWindow() {
    if (t4JSMainWindow* mw = mainWindow()) mw->submit();
}

void t4JSMultiLineInputText::beginInput() {
    QTextEdit::setReadOnly(false);
    m_inInput = true;
    QWidget::setEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTextEdit::textChanged, this, &t4JSMultiLineInputText::setText, Qt::UniqueConnection);
    connect(this, &t4JSMultiLineInputText::returnPressed, this, &t4JSMultiLineInputText::submitFromMainWindow,
            Qt::UniqueConnection);
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void t4JSMultiLineInputText::endInput() {
    QTextEdit::setReadOnly(true);
    m_inInput = false;
    setFocusPolicy(Qt::NoFocus);
    disconnect(this, &QTextEdit::textChanged, this, &t4JSMultiLineInputText::setText);
    disconnect(this, &t4JSMultiLineInputText::returnPressed, this,
               &t4JSMultiLineInputText::submitFromMainWindow);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void t4JSMultiLineInputText::insertFromMimeData(const QMimeData* source) {
    // A paste takes what room the field has left (the rest would be cut at once): laid out whole
    // first, a long one held the window.
    if (!source || m_maxChars <= 0 || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    const qsizetype room =
        std::max<qsizetype>(0, m_maxChars - toPlainText().size() + textCursor().selectedText().size());
    const QString pasted = source->text();
    if (pasted.size() <= room) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData part;
    part.setText(pasted.left(room));
    QTextEdit::insertFromMimeData(&part);
}

void t4JSMultiLineInputText::copySelection() {
    if (!textCursor().hasSelection()) return;
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    QApplication::clipboard()->setMimeData(data);
}

int t4JSMultiLineInputText::cursorProduct() const {
    const QTextCursor cursor = textCursor();
    return cursor.columnNumber() * (cursor.blockNumber() + 1);
}

void t4JSMultiLineInputText::focusRequested() {
    if (!m_inInput) return;
    t4JSMainWindow* mw = mainWindow();
    if (!mw) return;
    mw->setFocusedID(id());
    if (t4JSWindow* window = fieldWindow()) window->setCurrentField(this);
    mw->submit();
}

void t4JSMultiLineInputText::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
        emit returnPressed();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_Insert) copySelection();
        QWidget::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break;
    default:
        if (toPlainText().size() >= m_maxChars) return;
        break;
    }
    if (event->modifiers() == Qt::ShiftModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        moveCursor(key == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End, QTextCursor::KeepAnchor);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void t4JSMultiLineInputText::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        t4JSMainWindow* mw = mainWindow();
        if (!m_inInput || (mw && mw->promptMode())) {
            setFocus(Qt::MouseFocusReason);
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            focusOutEvent(&out);
            return;
        }
        if (mw && mw->focusedId() != id()) {
            mw->setLastKey(QStringLiteral("CLICK"));
            mw->setKey(QStringLiteral("CLICK"));
            focusRequested();
        }
    }
    QTextEdit::mousePressEvent(event);
}

void t4JSMultiLineInputText::focusInEvent(QFocusEvent* event) {
    selectAll();
    QTextEdit::focusInEvent(event);
}

void t4JSMultiLineInputText::focusOutEvent(QFocusEvent* event) {
    if (!isPasting()) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(0);
        setTextCursor(cursor);
    }
    QTextEdit::focusOutEvent(event);
}

void t4JSMultiLineInputText::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPalette p = palette();
    if (p.color(foregroundRole()) == QColor(Qt::gray)) return;
    p.setColor(foregroundRole(), QColor(Qt::gray));
    setPalette(p);
}

void t4JSMultiLineInputText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu;
    const bool selected = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    menu.addAction(QStringLiteral("Undo"), this, &QTextEdit::undo)->setEnabled(document()->isUndoAvailable());
    menu.addAction(QStringLiteral("Redo"), this, &QTextEdit::redo)->setEnabled(document()->isRedoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cut  <Ctrl>+<Delete>"), this, &QTextEdit::cut)
        ->setEnabled(editable && selected);
    menu.addAction(QStringLiteral("Copy  <Ctrl>+<Insert>"), this, &QTextEdit::copy)->setEnabled(selected);
    menu.addAction(QStringLiteral("Paste  <Shift>+<Insert>"), this, &QTextEdit::paste)
        ->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Clear"), this, &QTextEdit::clear)
        ->setEnabled(editable && !toPlainText().isEmpty() && selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All"), this, &QTextEdit::selectAll)
        ->setEnabled(!toPlainText().isEmpty());
    menu.exec(event->globalPos());
}

void register4GLMultiLineField() {
    register4GLFieldMaker(fourgl::KindMultiLine, [](const t4JSFieldArgs& a) -> t4JSInputAbs* {
        return new t4JSMultiLineInputText(a);
    });
}
