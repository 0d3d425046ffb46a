#pragma once
// Shared by the control tests: a control hook without a session whose widget is made as
// ZR_SETPARENTWINDOW makes it and then put on a window of the test.
#include "windowstest.h"

#include <QWidget>

template <class Hook>
struct HookUnderTest : Hook {
    HookUnderTest() : Hook(7, nullptr, nullptr) {}
    QWidget* build(QWidget* parent) {
        this->m_widget = this->createWidget();
        this->m_widget->setParent(parent);
        this->setWidget(this->m_widget.data());
        this->connectSignals();
        return this->m_widget.data();
    }
};
