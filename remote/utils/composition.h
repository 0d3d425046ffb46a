#pragma once
// Input-method composition in a line edit whose text belongs to someone else (a picture, a 4GL
// field's rules): while a dead key or an input method composes, the line edit would delete the
// selection itself as the composition starts. The selection is set aside instead and only the
// composed text is shown at the cursor; the commit then replaces the set-aside selection through
// the owner's own typing path.
#include <QInputMethodEvent>
#include <QLineEdit>

#include <functional>

struct TComposition {
    int selectionStart = 0, selectionLength = 0;
    bool active = false;

    // `showPreedit` hands the event to the line edit's own handling (a protected member, so the
    // owner passes it in).
    void begin(QLineEdit& edit, const QInputMethodEvent& event, const std::function<void(QInputMethodEvent*)>& showPreedit) {
        selectionStart = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
        selectionLength = edit.hasSelectedText() ? int(edit.selectedText().size()) : 0;
        edit.deselect();
        edit.setCursorPosition(selectionStart);
        QList<QInputMethodEvent::Attribute> shown;
        for (const QInputMethodEvent::Attribute& a : event.attributes())
            if (a.type == QInputMethodEvent::TextFormat || a.type == QInputMethodEvent::Cursor) shown.append(a);
        QInputMethodEvent preedit(event.preeditString(), shown);
        showPreedit(&preedit);
        active = true;
    }
    // The composition ends (or changes): its text leaves the line edit, and the selection set aside
    // comes back for the commit to replace.
    void end(QLineEdit& edit, const std::function<void(QInputMethodEvent*)>& showPreedit) {
        if (!active) return;
        QInputMethodEvent none;
        showPreedit(&none);
        if (selectionLength > 0) edit.setSelection(selectionStart, selectionLength);
        else edit.setCursorPosition(selectionStart);
        active = false;
    }
};
