#pragma once
// Shared by the window tests: one application object for the whole program (the toolkit allows
// only one), a hook double that holds input through TWindowInput, and helpers.
#include "remote/input/eventbuffer.h"
#include "remote/app/tapplication.h"
#include "remote/input/windowinput.h"
#include "remote/windows/windowtemplate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

// The application object of the test program (made on first use, deleted when the tests end).
TApplication& testApp();

// Runs the event loop until the condition holds, at most `ms`; answers the condition.
template <class F>
bool waitFor(F condition, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

// Delivers the events posted so far, and those they post in turn, a few rounds deep: an event that
// must not come (a second click, a replay that should wait) shows that it does not.
inline void deliverPosted() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the events of one type that reach the widgets it filters.
struct EventCount : QObject {
    explicit EventCount(QEvent::Type type) : type(type) {}
    QEvent::Type type;
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type) ++count;
        return false;
    }
};

// A stand-in for a form's window hook: input blocking through TWindowInput, replay on the flush
// event, a record of what the window widget reported.
class FakeWindowHook : public QObject, public TWindowHookLink {
public:
    explicit FakeWindowHook(TEventBuffer* buffer, uint16_t id = 7) : input(this, buffer), m_id(id) {}

    QObject* hookObject() override { return this; }
    bool offerWindowInput(QEvent* event) override { return input.queueInputEvent(event); }
    uint16_t windowObjectId() const override { return m_id; }
    QString defaultCaption() const override { return QStringLiteral("Sessao"); }
    bool windowHoldsInput() const override { return input.waits(); }
    bool event(QEvent* e) override {
        if (e->type() == TFlushEventsEvent::kType) {
            ++flushes;
            input.replay();
            return true;
        }
        return QObject::event(e);
    }

    TWindowInput input;
    int flushes = 0;

private:
    uint16_t m_id;
};
