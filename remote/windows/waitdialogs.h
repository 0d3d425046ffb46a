#pragma once
// Wait dialogs: while a server program runs a long task it puts up a "please wait" box
// (ZR_MSGRUNBEGIN, answered with the box's number) and takes it down by that number
// (ZR_MSGRUNEND). TMsgRunManager, a sub-hook of the session hook, keeps the open boxes and deletes
// them with the session.
#include "remote/messages/message_hook.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class TEventBuffer;
class TTerminalMessageHook;

// A close made of a window the wait box blocks is carried out as any close made while the window
// waits: remote/input/README.md.
class TMsgRunDlg : public QDialog {
    Q_OBJECT
public:
    // Without a title the box has a frame and no title bar; an empty text shows
    // "Por favor, aguarde...".
    TMsgRunDlg(QWidget* parent, const QString& title, const QString& text, uint32_t number);
    ~TMsgRunDlg() override;

    uint32_t number() const { return m_number; }
    const QString& text() const { return m_text; }
    void setWatermark(const QPixmap& pixmap) { m_watermark = pixmap; }
    const QPixmap& watermark() const { return m_watermark; }
    // Centred on the whole desktop, then shown.
    void showCentered();
    // What a close the person makes on the box does instead (`escape`: by Escape). The box belongs
    // to the server's work and goes only by its end; it stands over the window the session waits in,
    // and the person who closes it means that window.
    void setOnCloseAsked(std::function<void(bool escape)> onCloseAsked) { m_onCloseAsked = std::move(onCloseAsked); }
    // The person closed the box (by Escape: `escape`), or the window it stands over while the box
    // holds the keyboard's place.
    void closeAsked(bool escape) {
        if (m_onCloseAsked) m_onCloseAsked(escape);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(bool)> m_onCloseAsked;
    uint32_t m_number;
    QPixmap m_watermark;
    QString m_text;
    QFont m_font;
};

// A box of the server's that stands over the session's windows inside an exchange (its message
// box, its help dialog, its open/save dialog): while it is the modal window, the person's close of a
// window it blocks (the window manager's, the close button of a workspace tab or sub-window) is that
// window's close, made during a wait, as behind a wait box - not swallowed by the toolkit, which
// gives a blocked window no close and no click. The window's form keeps it until the wait is over.
void holdClosesBehind(QDialog* box);
// A box of the server's opens inside an exchange: keys and clicks made ahead of it are dropped
// (they must not answer it), the person's closes held before it are kept, and closes made behind it
// are held (holdClosesBehind).
void openInsideAnExchange(QDialog* box, TEventBuffer* buffer);

class TMsgRunManager : public TMessageHook {
    Q_OBJECT
public:
    TMsgRunManager(uint16_t id, TTerminalMessageHook* session);
    ~TMsgRunManager() override;

    void ExecMessage(TReceiveMessage* message) override;
    // The open boxes, in the order they were opened.
    std::vector<TMsgRunDlg*> dialogs() const;

    // How long an ended box's window stays (hidden) to take a close the window manager sent it late.
    static constexpr int kRetiredMs = 3000;

private:
    // A number no open box has (numbers are never given twice while in use).
    uint32_t drawNumber() const;
    // Hides an ended box for good and deletes it after kRetiredMs.
    void retire(TMsgRunDlg* dialog);

    // The session whose main window a close of a box means.
    QPointer<TTerminalMessageHook> m_session;
    // Guarded: a box goes with its parent window too.
    std::vector<QPointer<TMsgRunDlg>> m_dialogs;
    // Ended boxes whose window stays a moment (retire).
    std::vector<QPointer<TMsgRunDlg>> m_retired;
};
