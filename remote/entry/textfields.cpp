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
#include <QTextEdit>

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
    const tString t = fromQString(QApplication::clipboard()->text());
    return QByteArray(t.c_str(), t.Length());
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
