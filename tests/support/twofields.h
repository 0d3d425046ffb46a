#pragma once
// A window of two line edits, shown and active, the focus in the first: where typed text goes
// when a key among others moves the focus or deletes a field.
#include "tests/support/qtpump.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

struct TwoFields {
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);

    // True once the window is active and the first field has the focus.
    bool show() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        if (!pumpUntil([&] { return window.isActiveWindow(); })) return false;
        first->setFocus();
        return pumpUntil([&] { return first->hasFocus(); });
    }
};
