#pragma once
// Work that a control does once after the messages of a pack instead of once per message: the first
// request posts it to the event loop (which runs it when the session's batch is over), later ones
// before it runs are folded into it. The call is dropped with `context`, the widget it works on.
#include <QMetaObject>
#include <QObject>

#include <utility>

class TOnceLater {
public:
    template <typename Work>
    void post(QObject* context, Work work) {
        if (m_queued) return;
        m_queued = true;
        QMetaObject::invokeMethod(
            context,
            [this, work = std::move(work)] {
                m_queued = false;
                work();
            },
            Qt::QueuedConnection);
    }
    bool queued() const { return m_queued; }

private:
    bool m_queued = false;
};
