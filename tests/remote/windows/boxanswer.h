#pragma once
// A robot step for a message box a test answers with Return: the key pressed again should the
// window manager have let it go by (after 5 s, twice at most); at last the box is answered by the
// program with its first button, so that its loop ends and the test can report, and `failure` says so.
#include "robot.h"

#include "remote/windows/messagebox.h"
#include "tests/support/desktop.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>

inline Robot::Step returnAgainUntilAnswered(Desktop& desktop, std::string& failure, std::string why) {
    struct State {
        QElapsedTimer sinceKey;
        int presses = 1;
    };
    auto state = std::make_shared<State>();
    return [&desktop, &failure, why = std::move(why), state] {
        auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (!box) return true;
        if (!state->sinceKey.isValid()) state->sinceKey.start();
        if (state->sinceKey.elapsed() < 5000) return false;
        state->sinceKey.restart();
        if (state->presses++ < 3) {
            desktop.activate(box);
            desktop.key("Return");
        } else {
            failure = why;
            box->firstButton()->click();
        }
        return false;
    };
}
