#pragma once
// The numbered local commands the server runs on the client (ZR_EXECINCLIENT): the Windows folder,
// a new mail message, debug lines, printers and ports, the session's chart list, the serial-port
// support library, the office bridges and running a program. Everything runs on the GUI thread.
#include <QByteArray>
#include <QStringList>

#include <functional>

class TTerminalMessageHook;
class tBinaryList;

// The parameters of one request, as the server sends them: every text with its terminating NUL
// inside the buffer. A parameter the command needs but the request lacks (or a text that is empty
// even of its NUL) throws: the session hook reports that as ERR0007 with the command code.
class TExecParameters {
public:
    explicit TExecParameters(const tBinaryList& list) : m_list(list) {}
    int count() const;
    // All the parameter's bytes.
    QByteArray bytes(int index) const;
    // The bytes without the last one (the server's NUL).
    QByteArray text(int index) const;
    // The leading decimal integer of the bytes read as a C string ("12abc" 12, no digits 0).
    int number(int index) const;
    // The bytes with their NUL, for a buffer of `limit` bytes: 1 to `limit` bytes or it throws.
    QByteArray data(int index, int limit) const;

private:
    const tBinaryList& m_list;
};

// Runs command `code`. The result list is emptied first; true when the code is one of the known
// ones. A failure inside throws.
bool execInClient(TTerminalMessageHook& session, int code, const tBinaryList& parameters, QStringList& results);

// Makes the session hook's ZR_EXECINCLIENT call execInClient.
void registerExecInClient();

// Code 201 opens this address with the desktop's default program ("xdg-open" unless replaced; an
// empty opener restores it).
using TMailOpener = std::function<void(const QString& address)>;
void setMailOpener(TMailOpener opener);
