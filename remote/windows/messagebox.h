#pragma once
// The message box: TMessageBox (an icon, a wrapped text, a line and at most two buttons) answers the
// server's ZR_MESSAGEBOX through TMessageBoxHook, a sub-hook of the session hook, and is the
// client's own critical dialog (installed as the shower of remote/app/userboxes.h).
#include "remote/messages/message_hook.h"
#include "remote/session/replay_links.h"
#include "remote/windows/modalrequests.h"
#include "remote/windows/tdialog.h"

#include <QPointer>
#include <QPushButton>

#include <limits>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class TTerminalMessageHook;

// The most a box's own area (inside the frame the window manager draws) may take on the screen it
// shows on: the screen's available area less a title bar and borders on every side (a box is
// centred: its frame then lies within the screen). `box` may be null (the primary screen).
QSize boxRoomOnScreen(const QWidget* box);

// Breaks the lines of a box's text: a line longer than 80 characters is broken at its last blank
// (which becomes CR LF), or after its 80th character when it has none; a CR alone gets its LF.
// Only the first `mostLines` lines are made (the rest of the text is not looked at).
QString wrapMessageText(const QString& text, int mostLines = std::numeric_limits<int>::max());

class TMessageBoxButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TMessageBox : public TDialog {
    Q_OBJECT
public:
    // Button kinds: 1 "&Ok", 2 "&Cancelar", 3 "&Sim", 4 "&Não", 5 "&Tentar novamente", 6 "&Detalhes"
    // (shows the whole text; does not close); 0 none. Icon kinds: 1 information, 2 warning,
    // 3 critical, 4 question; 0 none.
    enum Button { NoButton = 0, Ok = 1, Cancel = 2, Yes = 3, No = 4, Retry = 5, Details = 6 };
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };

    TMessageBox(const QString& text, const QString& title, int icon, int button1, int button2, QWidget* parent);

    // The kind of the button that closed the box; -1 until one did.
    int buttonResult() const { return m_result; }
    QPushButton* firstButton() const { return m_button1; }
    QPushButton* secondButton() const { return m_button2; }
    int firstKind() const { return m_kind1; }
    int secondKind() const { return m_kind2; }
    QLabel* textLabel() const { return m_text; }
    // The part of the box that shows the text and scrolls it when the box, fitted to the screen,
    // cannot show all of it.
    QScrollArea* textArea() const { return m_textArea; }
    QLabel* iconLabel() const { return m_icon; }
    // Lays the text out as options: its first line heads the box (the text label), each further
    // line "option = text" shows the option in a first column beside its text in a second.
    void layOutOptions(const QString& text);
    // The options' labels and their texts' labels, row by row (empty unless laid out as options).
    const std::vector<std::pair<QLabel*, QLabel*>>& optionRows() const { return m_optionRows; }
    // The caption of a button kind, translated (context "TMessageBox"); empty for 0.
    static QString caption(int kind);
    // The answer code the server gets for a close with this result: 1, 6, 7 or 2.
    static int answerCode(int result);
    // The width a box needs to show this title whole in a window manager's title bar.
    static int titleWidth(const QString& title);
    // The most lines of text the box shows.
    int mostLines() const;
    // Sizes the box to its text (after the text changed), no larger than the room it has on its
    // screen (or in its workspace): what does not fit scrolls.
    void fitToRoom();

public slots:
    void buttonClicked();

protected:
    // The window manager's close of a question (its buttons "Sim" and "Não") answers nothing: only
    // the person's choice of a button does. A box with "Ok" or "Cancelar" closes as by Escape.
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* makeButton(int kind);

    QString m_fullText;
    QLabel* m_text = nullptr;
    QScrollArea* m_textArea = nullptr;
    QWidget* m_textPane = nullptr;
    class QVBoxLayout* m_textColumn = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> m_optionRows;
    QLabel* m_icon = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
    int m_kind1 = -1;
    int m_kind2 = -1;
    int m_result = -1;
};

class TMessageBoxHook : public TMessageHook, public TInputReplayLink {
    Q_OBJECT
public:
    TMessageBoxHook(uint16_t id, TTerminalMessageHook* session);
    ~TMessageBoxHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    // The boxes still open, oldest first.
    std::vector<QDialog*> openBoxes() const { return m_requests.boxes(); }
    // The box flags of ZR_MESSAGEBOX to the two buttons and the icon.
    static void buttonsForFlags(int32_t flags, int& button1, int& button2, int& icon);
    // The session's replay while a box is open: the input held back is the form's under the boxes,
    // replayed once the last box has closed.
    void flushInputBuffer() override;
    bool replayPending() const { return m_replayPending; }

public slots:
    void exec_queryCloseDialog(int result, bool& allow, bool& deleteOnClose);

private:
    // Answers the box's request (once) and takes its marks away.
    void finish(const QDialog* box, int result);

    TTerminalMessageHook* m_session;
    TModalRequests m_requests;
    bool m_replayPending = false;
};

// Makes TMessageBox the box of showCriticalDialog and the information boxes.
void installMessageBoxShower();
