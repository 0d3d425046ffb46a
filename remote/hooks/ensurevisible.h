#pragma once
// TScrollBoxEnsureVisibleEvent (QEvent type 2010): asks a scroll box to scroll one of its widgets
// into view. Controls send it to the scroll box that holds them (the scroll box reaches them
// through its slot names, so the controls do not depend on it).
#include "remote/messages/event_types.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

class TScrollBoxEnsureVisibleEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::EnsureVisible);
    explicit TScrollBoxEnsureVisibleEvent(QWidget* widget) : QEvent(kType), m_widget(widget) {}
    QWidget* widget() const { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;
};
