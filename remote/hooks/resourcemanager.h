#pragma once
// TResourceManager: the session's sub-hook for images and style sheets. It hands the server's
// images and style-sheet entries to the image repository and answers the server's requests for
// image data.
#include "remote/messages/message_hook.h"

#include <QPixmap>
#include <QString>

class TTerminalMessageHook;

class TResourceManager : public TMessageHook {
    Q_OBJECT
public:
    explicit TResourceManager(TTerminalMessageHook& session);

    // ZR_SENDBMPBUFFER, ZR_SETBMPFILENAME, ZR_CSSDICTADD, ZR_GETIMPINF, ZR_CHECKNEEDBMP and
    // ZR_GETBMPBUFFER; every other code is ignored.
    void ExecMessage(TReceiveMessage* message) override;
    // Asks the server for a report logo (ZR_SYNCRLTLOGO, the sender waits).
    void syncRltLogo(const QString& logoName);
    // The image ZR_SETBMPFILENAME loaded last.
    const QPixmap& pixmap() const { return m_pixmap; }

signals:
    void bmpSetFileName();

private:
    TTerminalMessageHook& m_session;
    QPixmap m_pixmap;
};
