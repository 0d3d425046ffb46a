#pragma once
// The 4GL PROMPT statement: a text and an answer field on one line of a 4GL window, answered with
// one submit. t4JSPromptHook (ZR_4GLCREATEPROMPT through the component factory) makes the label and
// the t4JSPromptInput on the main window; ZR_4GLENDPROMPT shows them and puts the main window into
// prompt mode, ZR_4GLWAITSUBMIT gives the input the focus and keeps the request open until the user
// answers.
#include "remote/hooks/controlhook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class MESSAGE_ZR_4GLCREATEPROMPT;
class t4JSMainWindow;
class t4JSPromptHook;
class t4JSWindow;

class t4JSPromptInput : public QLineEdit {
    Q_OBJECT
public:
    t4JSPromptInput(t4JSMainWindow* parent, t4JSPromptHook* hook, const QString& formName, uint16_t id);
    bool singleKeystroke() const { return m_single; }
    void setSingleKeystroke(bool on) { m_single = on; }

public slots:
    // The main window submitted: the prompt is over.
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<t4JSMainWindow> m_mainWindow;
    QPointer<t4JSPromptHook> m_hook;
    QMetaObject::Connection m_reporting;
    bool m_single = false;
};

class t4JSPromptHook : public TControlHook {
    Q_OBJECT
public:
    // The owner must be a 4GL window's hook ("INVALID OWNER HANDLE" otherwise).
    t4JSPromptHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session,
                   MESSAGE_ZR_4GLCREATEPROMPT& message);
    ~t4JSPromptHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* widget() const override { return m_input.data(); }
    QLabel* label() const { return m_label.data(); }
    t4JSPromptInput* input() const { return m_input.data(); }

private:
    QPointer<t4JSWindow> m_window;
    QPointer<QLabel> m_label;
    QPointer<t4JSPromptInput> m_input;
};

// The component factory builds t4JSPromptHook for ZR_4GLCREATEPROMPT.
void register4GLPromptHook();
