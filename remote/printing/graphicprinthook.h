#pragma once
// TGraphicPrintHook: the session's graphic-print sub-hook. INIT opens a renderer on a printer (or
// in the open line-printer job), the font and image tables and the page streams go to it, ENDDOC
// ends its document; it answers whether a queue exists and measures texts in printer fonts. Any
// failure while it handles a message becomes ERR0014.
#include "remote/messages/message_hook.h"
#include "remote/printing/graphicprint.h"

#include <QPointer>

#include <memory>

class TTerminalMessageHook;

class TGraphicPrintHook : public TMessageHook {
    Q_OBJECT
public:
    explicit TGraphicPrintHook(TTerminalMessageHook& session);
    ~TGraphicPrintHook() override;

    void ExecMessage(TReceiveMessage* message) override;

    // The open renderer; null while there is none (also once the line-printer job it drew into
    // has ended).
    TGraphicPrint* renderer();

private:
    void execute(TReceiveMessage* message);

    TTerminalMessageHook& m_session;
    std::unique_ptr<TGraphicPrint> m_renderer;
    // The line-printer job an external renderer draws into.
    QPointer<QObject> m_job;
    bool m_report = false;
};
