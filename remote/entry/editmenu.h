#pragma once
// What the edit field and the multi-line field share: their context menu ("Undo", "Redo", "Cut",
// "Copy", "Paste", "Clear", "Select All") and the paste rule (the clipboard's text passes through
// the session's 8-bit code page, so the field holds only what the server can store).
#include <QByteArray>
#include <QString>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

struct TEditMenuState {
    bool canUndo = false;
    bool canRedo = false;
    bool editable = false;
    bool selected = false;  // text is selected
    bool present = false;   // the field holds text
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

// The clipboard's text as 8-bit text of the thread's code page (characters it lacks become '?').
QByteArray clipboardText8();
// The same read back as a Qt string: what the field shows after a paste.
QString clipboardTextThroughCodePage();
