#pragma once
// What the object hooks keep per session beside the session hook: the help-pending flag (one ZR_HELP
// out at a time in a session), the list of object hooks the F2 key walks, and the session's 4GL
// application. It is a Qt child of the session hook, made on first use, and dies with it.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class TMessageHook;
class TObjectHook;

class TSessionHookState : public QObject {
public:
    // The state of the session hook (made on first use); null for a null hook.
    static TSessionHookState* of(TMessageHook* session);

    bool helpPending = false;
    // Oldest first; hooks that take part in the F2 walk append themselves (and leave when destroyed:
    // the guarded pointers then read null).
    std::vector<QPointer<TObjectHook>> objectHookList;
    // The session's 4GL application (at most one), made by the first ZR_4GLCREATEMAINWINDOW.
    QPointer<QWidget> fourGLApplication;

    // The 4GL application is deleted with the state.
    ~TSessionHookState() override;

private:
    explicit TSessionHookState(QObject* parent) : QObject(parent) {}
};
