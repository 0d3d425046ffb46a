#pragma once
// What the text fields share. The edit field and the multi-line field: their context menu ("Undo",
// "Redo", "Cut", "Copy", "Paste", "Clear", "Select All") and the paste rule (the clipboard's text
// passes through the session's 8-bit code page, so the field holds only what the server can
// store). The multi-line field and the simple editor: their value's CR LF text and the server's
// line moves.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <qnamespace.h>

#include <functional>

class QMenu;
class QPoint;
class QTextCursor;
class QTextEdit;
class QWidget;
class TValue;

struct TEditMenuState {
    bool canUndo = false;
    bool canRedo = false;
    bool editable = false;
    bool selected = false; // text is selected
    bool present = false;  // the field holds text
};

struct TEditMenuActions {
    std::function<void()> undo, redo, cut, copy, paste, clear, selectAll;
};

// The context menu of a text field (the caller owns it). "Paste" is enabled when the field is
// editable and the clipboard holds text.
QMenu* buildEditContextMenu(QWidget* parent, const TEditMenuState& state, const TEditMenuActions& actions);
// Shows the menu at the global position and deletes it afterwards (also when the field goes
// while the menu is open).
void execEditContextMenu(QMenu* menu, const QPoint& globalPos);

// Mouse, Tab and Backtab: the focus reasons a text field reports and sends its value for.
inline bool isFocusKeyReason(Qt::FocusReason r) {
    return r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
}

// The clipboard's text as 8-bit text of the thread's code page (characters it lacks become '?').
QByteArray clipboardText8();
// The same read back as a Qt string: what the field shows after a paste.
QString clipboardTextThroughCodePage();

// The editor's plain text into the value with CR LF line ends, as 8-bit text of the thread's code
// page (clipped to the value's maximum length); nothing without a value.
void storeCrLfText(const QTextEdit* editor, TValue* value);
// -1: the cursor to the end; otherwise to the start and, for n > 1, to the start of line n (the
// last line when there are fewer).
void moveCursorToLine(QTextEdit* editor, int line);

// Lines of the multi-line field and the simple editor wrap at word boundaries; a word longer than
// a line is broken anywhere instead, and while the editor holds one, every line is. The toolkit's
// word-first layout looks for the end of such a word again at every line it makes: a word of
// 100,000 characters held the session for seconds, one of a million for minutes.
// True when `text` holds a run of more than `chars` characters without white space.
bool hasWordLongerThan(QStringView text, qsizetype chars);
// Before `text` replaces what the editor holds: lines wrap anywhere when it holds a word longer than
// a line (`markup`: the text is HTML, whose words only show once it is read, so anywhere until
// settleWrap). After the replacement, settleWrap goes back to word boundaries when the editor holds
// no such word.
void wrapBeforeReplacing(QTextEdit* editor, QStringView text, bool markup = false);
void settleWrap(QTextEdit* editor);
// Before `text` goes in at `at` (over its selection): lines wrap anywhere when the text, or the
// word it joins there, is longer than a line.
void wrapBeforeInserting(QTextEdit* editor, const QTextCursor& at, QStringView text);
