#pragma once
// TReportPrinterHook: the session's report-printer sub-hook. The server sends a report page by
// page as blocks of report lines (reportlines.h); the hook owns the report's printer (screen
// resolution, Letter paper, the user's choices of the print dialog), its painter and its page
// state, from the first report message to the report's last page. Every report starts with a new
// printer, so the dialog's choices hold for that report only. A cancelled print dialog ends its
// report there: whatever the server sends next begins the next report.
#include "remote/messages/message_hook.h"
#include "remote/printing/reportlines.h"

#include <memory>

class QPainter;
class QPrinter;
class TTerminalMessageHook;

class TReportPrinterHook : public TMessageHook {
    Q_OBJECT
public:
    explicit TReportPrinterHook(TTerminalMessageHook& session);
    // An open job is ended here: the pages drawn so far are printed.
    ~TReportPrinterHook() override;

    // ZR_REPORTPRINTSETUP, ZR_REPORTPRINTSETLANDSCAPE, ZR_REPORTPRINTGETPAGESIZE,
    // ZR_REPORTPRINTSENDIMAGE and ZR_REPORTPRINTPAGE; every other code is ignored.
    void ExecMessage(TReceiveMessage* message) override;

    // The report's printer, null while no report is open.
    QPrinter* printer() const { return m_printer.get(); }
    const TReportPageState* pageState() const { return m_state.get(); }
    // Whether a print job is open (painting began on the report's first page).
    bool jobOpen() const;

private:
    void ensureReport();
    // Ends painting (the job goes to the spooler) and lets the report go.
    void endReport();

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<TReportPageState> m_state;
};
