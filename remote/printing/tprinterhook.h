#pragma once
// TPrinterHook: the session's line-printer sub-hook. It opens and ends the print job (TPrinter),
// fills and prints its say list, ejects pages, answers whether a job is printing and whether a
// printer device or port is ready. Its slot reloads the job's logos when the session's current
// image changes (the resource manager's bmpSetFileName).
#include "remote/messages/message_hook.h"
#include "remote/printing/tprinter.h"

#include <QPointer>

class TResourceManager;
class TTerminalMessageHook;

class TPrinterHook : public TMessageHook {
    Q_OBJECT
public:
    explicit TPrinterHook(TTerminalMessageHook& session);
    ~TPrinterHook() override;

    // ZR_PRTBEGIN, ZR_PRTSAYADD, ZR_PRTSAY, ZR_PRTEJECT, ZR_PRTISPRINTING, ZR_PRTEND and
    // ZR_ISPRINTER; every other code is ignored.
    void ExecMessage(TReceiveMessage* message) override;

    // The open job; null while there is none.
    TPrinter* printer() const { return m_printer.data(); }

public slots:
    void exec_bmpSetFileName();

private:
    void reloadLogos();

    QPointer<TPrinter> m_printer;
    QPointer<TResourceManager> m_resources;
};
