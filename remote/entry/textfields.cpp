#include "remote/entry/textfields.h"

#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "lib_base/tvalue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

QMenu* buildEditContextMenu(QWidget* parent, const TEditMenuState& state, const TEditMenuActions& actions) {
    auto* menu = new QMenu(parent);
    auto add = [menu](const QString& text, const QString& shortcut, bool enabled,
                      const std::function<void()>& slot) {
        QAction* a = menu->addAction(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
        a->setEnabled(enabled);
        if (slot) QObject::connect(a, &QAction::triggered, menu, slot);
        return a;
    };
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    add(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"), state.canUndo, actions.undo);
    add(QStringLiteral("Redo"), QStringLiteral("Ctrl+Y"), state.canRedo, actions.redo);
    menu->addSeparator();
    add(QStringLiteral("Cut"), QStringLiteral("Ctrl+X"), state.editable && state.selected, actions.cut);
    add(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), state.selected, actions.copy);
    add(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), state.editable && mime && mime->hasText(),
        actions.paste);
    add(QStringLiteral("Clear"), QString(), state.editable && state.present && state.selected, actions.clear);
    menu->addSeparator();
    add(QStringLiteral("Select All"), QStringLiteral("Ctrl+A"), state.present, actions.selectAll);
    return menu;
}

void execEditContextMenu(QMenu* menu, const QPoint& globalPos) {
    QPointer<QMenu> guard = menu;
    menu->exec(globalPos);
    delete guard.data();
}

QByteArray clipboardText8() {
    // Straight to bytes: a clipboard of a megabyte or more is no string of the client's.
    return bytesOfQString(QApplication::clipboard()->text());
}

QString clipboardTextThroughCodePage() {
    const QByteArray t = clipboardText8();
    return toQString(t.constData(), int(t.size()));
}

void storeCrLfText(const QTextEdit* editor, TValue* value) {
    if (!value) return;
    QString text = editor->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    value->setString(text);
}

void moveCursorToLine(QTextEdit* editor, int line) {
    QTextCursor c = editor->textCursor();
    if (line == -1) {
        c.movePosition(QTextCursor::End);
    } else {
        c.movePosition(QTextCursor::Start);
        if (line > 1) c.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, line - 1);
    }
    editor->setTextCursor(c);
}

namespace {

// The longest word taken as fitting a line, in characters: a line as many pixels wide as the
// viewport holds fewer (no glyph is narrower than a pixel), and a word of a few hundred costs the
// word-first layout next to nothing.
qsizetype lineChars(const QTextEdit* editor) {
    return std::max<qsizetype>(256, editor->viewport()->width());
}

void wrapAnywhere(QTextEdit* editor) {
    if (editor->wordWrapMode() != QTextOption::WrapAnywhere) editor->setWordWrapMode(QTextOption::WrapAnywhere);
}

}  // namespace

bool hasWordLongerThan(QStringView text, qsizetype chars) {
    qsizetype run = 0;
    for (const QChar c : text)
        if (c.isSpace()) run = 0;
        else if (++run > chars) return true;
    return false;
}

void wrapBeforeReplacing(QTextEdit* editor, QStringView text, bool markup) {
    if (markup || hasWordLongerThan(text, lineChars(editor))) wrapAnywhere(editor);
}

void settleWrap(QTextEdit* editor) {
    if (editor->wordWrapMode() != QTextOption::WrapAnywhere) return;
    if (!hasWordLongerThan(editor->toPlainText(), lineChars(editor)))
        editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void wrapBeforeInserting(QTextEdit* editor, const QTextCursor& c, QStringView text) {
    if (editor->wordWrapMode() == QTextOption::WrapAnywhere) return;
    const qsizetype chars = lineChars(editor);
    if (hasWordLongerThan(text, chars)) return wrapAnywhere(editor);
    // The word the text joins: what stands before the selection and after it, in its line.
    const QTextBlock block = editor->document()->findBlock(c.selectionStart());
    const QString line = block.text();
    const qsizetype start = c.selectionStart() - block.position();
    const QTextBlock endBlock = editor->document()->findBlock(c.selectionEnd());
    const QString endLine = endBlock == block ? line : endBlock.text();
    const qsizetype end = c.selectionEnd() - endBlock.position();
    qsizetype before = 0, after = 0;
    for (qsizetype i = std::min(start, line.size()) - 1; i >= 0 && !line.at(i).isSpace(); --i) ++before;
    for (qsizetype i = std::max<qsizetype>(end, 0); i < endLine.size() && !endLine.at(i).isSpace(); ++i) ++after;
    qsizetype lead = 0;
    while (lead < text.size() && !text.at(lead).isSpace()) ++lead;
    qsizetype trail = 0;
    while (trail < text.size() && !text.at(text.size() - 1 - trail).isSpace()) ++trail;
    const bool joined = lead == text.size() ? before + lead + after > chars
                                            : before + lead > chars || trail + after > chars;
    if (joined) wrapAnywhere(editor);
}
