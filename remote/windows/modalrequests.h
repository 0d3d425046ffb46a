#pragma once
// TModalRequests: the server requests that keep the server waiting while a box of ours is open (the
// message box, the help dialog). A modal box's loop keeps executing messages and a box inside a
// workspace returns at once, so a second request can arrive while the first box is open: each open
// box has its own record (the message, its keep-waiting byte), its owner holds the mainHook while it
// is up, and only that box's close answers it.
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <vector>

class QDialog;
class TMessageHook;
class TReceiveMessage;
class TTerminalMessageHook;

class TModalRequests {
public:
    // `owner` becomes the session's mainHook while one of its boxes is open.
    TModalRequests(TMessageHook* owner, TTerminalMessageHook* session);
    // Lets every request still open go (the session ends with its boxes).
    ~TModalRequests();
    TModalRequests(const TModalRequests&) = delete;
    TModalRequests& operator=(const TModalRequests&) = delete;

    // Remembers the request of a box about to be shown and makes the owner the mainHook.
    void open(TReceiveMessage* message, QDialog* box);
    // The message a box answers (null when the box is not one of the open ones).
    TReceiveMessage* messageOf(const QDialog* box) const;
    // The box's close: gives the mainHook back and lets the server have its answer. False when the
    // box was not open (already answered).
    bool close(const QDialog* box);
    int openCount() const { return static_cast<int>(m_records.size()); }
    // The open boxes, oldest first.
    std::vector<QDialog*> boxes() const;

private:
    struct Record {
        TReceiveMessage* message;
        std::atomic<uint8_t>* flag;
        const QDialog* box;
    };
    void release(std::atomic<uint8_t>* flag);

    TMessageHook* m_owner;
    TTerminalMessageHook* m_session;
    std::vector<Record> m_records;
    std::vector<QPointer<QDialog>> m_guards;
};
