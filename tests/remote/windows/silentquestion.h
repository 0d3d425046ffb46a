#pragma once
// The question to end a session whose server has stopped answering, as a person meets it on a
// private desktop: found while it is up, answered with real input, and brought by a close made as
// the user makes it - again should the window manager have let one go by. The question runs a
// modal loop of its own: what is done with it comes from a robot's step inside that loop.
#include "robot.h"

#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "tests/support/desktop.h"
#include "tests/support/qtpump.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <string>

namespace silentquestion {

// How the user answers the question.
enum class Answer { Escape, ClickNo, Space, Return, ClickYes, Mnemonic };

// The question, while it is up over the session's windows.
inline TMessageBox* shown(TTerminalMessageHook* session) {
    auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !silentserver::asking(session)) return nullptr;
    return box->textLabel()->text().contains(QStringLiteral("Deseja encerrar a sess")) ? box : nullptr;
}

inline QPushButton* buttonOf(TMessageBox* box, const char* caption) {
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(caption)) return b;
    return nullptr;
}

// The answer given with real input to the question that is up: empty, or what could not be done.
inline std::string answer(const Desktop& desktop, TMessageBox* box, Answer how) {
    if (!desktop.activate(box)) return "the question could not be activated";
    switch (how) {
    case Answer::Escape: desktop.key("Escape"); break;
    case Answer::Space: desktop.key("space"); break;
    case Answer::Return: desktop.key("Return"); break;
    case Answer::Mnemonic: desktop.key("alt+s"); break;
    case Answer::ClickNo:
    case Answer::ClickYes:
        if (QPushButton* b = buttonOf(box, how == Answer::ClickYes ? "&Sim" : "&Não")) desktop.click(b);
        else return "no such button in the question";
        break;
    }
    return {};
}

// Whether the question goes by itself (the server answering again takes it down) within 10 s; taken
// down from here otherwise, so that the test ends.
inline bool goesByItself(TMessageBox* box) {
    using namespace std::chrono_literals;
    QPointer<TMessageBox> shown(box);
    const bool gone = pumpUntil([&] { return !shown || !shown->isVisible(); }, 10s);
    if (shown && shown->isVisible()) shown->reject();
    return gone;
}

// Makes the close (on `top`, activated first) until the question is up and hands the question to
// `onQuestion`. False when no question came, with the reason and `state` (what the windows are
// doing) in `why`. `Client` has the session (`session`) and says whether it has ended (`ended()`).
template <class Client>
bool closeUntilAsked(const Desktop& desktop, Client& c, QWidget* top, const std::function<void()>& close,
                     const std::function<void(TMessageBox*)>& onQuestion, std::string& why,
                     const std::function<std::string()>& state) {
    using namespace std::chrono_literals;
    bool asked = false;
    Robot robot;
    robot.then([&] {
        TMessageBox* box = shown(c.session);
        if (!box) return false;
        asked = true;
        onQuestion(box);
        return true;
    });
    for (int attempt = 0; attempt < 3 && !asked && !c.ended(); ++attempt) {
        if (!desktop.activate(top)) continue;
        close();
        pumpUntil([&] { return asked; }, 10s);
    }
    if (!asked) why = "no question came: " + state();
    return asked;
}

// closeUntilAsked, the question answered, and gone: false with the reason otherwise.
template <class Client>
bool closeAndAnswer(const Desktop& desktop, Client& c, QWidget* top, const std::function<void()>& close, Answer how,
                    std::string& why, const std::function<std::string()>& state) {
    using namespace std::chrono_literals;
    std::string failure;
    const auto give = [&](TMessageBox* box) { failure = answer(desktop, box, how); };
    if (!closeUntilAsked(desktop, c, top, close, give, why, state)) return false;
    if (!failure.empty()) {
        why = failure + ": " + state();
        return false;
    }
    if (!pumpUntil([&] { return !shown(c.session) && !silentserver::asking(c.session); }, 10s)) {
        why = "the question stayed up: " + state();
        return false;
    }
    return true;
}

// The question brought by the close, then either "Não" clicked (closeAndAnswer) or, `takenDown`,
// left to the server's answer: `resume` lets the server answer, then (or once the question has been
// answered) goesByItself. `resume` is called either way before the return.
template <class Client>
bool closeThenNoOrTakenDown(const Desktop& desktop, Client& c, QWidget* top, const std::function<void()>& close,
                            bool takenDown, const std::function<void()>& resume, std::string& why,
                            const std::function<std::string()>& state) {
    const bool asked = takenDown ? closeUntilAsked(
                                       desktop, c, top, close,
                                       [&](TMessageBox* box) {
                                           resume();
                                           goesByItself(box);
                                       },
                                       why, state)
                                 : closeAndAnswer(desktop, c, top, close, Answer::ClickNo, why, state);
    resume();
    return asked;
}

}  // namespace silentquestion
