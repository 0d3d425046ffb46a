#include "remote/printing/reportprinter.h"

#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

template <class Answer> void pageSize(QPrinter* printer, Answer* m) {
    m->widthPixels = printer->width();
    m->heightPixels = printer->height();
    m->widthMm = printer->widthMM();
    m->heightMm = printer->heightMM();
}

QWidget* dialogParent() {
    TApplication* app = application();
    QWidget* parent = app ? app->mainWindow() : nullptr;
    return parent ? parent : QApplication::activeModalWidget();
}

} // namespace

TReportPrinterHook::TReportPrinterHook(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)) {
    setConnection(session.connection());
}

TReportPrinterHook::~TReportPrinterHook() {
    endReport();
}

bool TReportPrinterHook::jobOpen() const {
    return m_painter && m_painter->isActive();
}

void TReportPrinterHook::ensureReport() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        m_printer->setPageSize(QPageSize(QPageSize::Letter));
    }
    if (!m_painter) m_painter = std::make_unique<QPainter>();
    if (!m_state) m_state = std::make_unique<TReportPageState>();
}

void TReportPrinterHook::endReport() {
    if (m_painter && m_painter->isActive()) m_painter->end();
    // The painter goes before the printer it painted on.
    m_painter.reset();
    m_state.reset();
    m_printer.reset();
}

void TReportPrinterHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_REPORTPRINTSETUP::Code: {
        auto* m = static_cast<MESSAGE_ZR_REPORTPRINTSETUP*>(message);
        ensureReport();
        QPrintDialog dialog(m_printer.get(), dialogParent());
        m->confirmed = dialog.exec() == QDialog::Accepted;
        if (m->confirmed) {
            m->firstPage = m_printer->fromPage();
            m->lastPage = m_printer->toPage();
            pageSize(m_printer.get(), m);
        } else {
            m->firstPage = m->lastPage = 0;
            m->widthPixels = m->heightPixels = m->widthMm = m->heightMm = -1;
            // The answer tells the server the report is cancelled, and the report ends here: its
            // printer, settings and images go. Nothing tells a page the server sends next from the
            // first page of the next report (which may ask no page geometry and begin with its
            // page), so whatever comes next is that next report, on a new printer, and prints.
            endReport();
        }
        break;
    }
    case MESSAGE_ZR_REPORTPRINTSETLANDSCAPE::Code: {
        auto* m = static_cast<MESSAGE_ZR_REPORTPRINTSETLANDSCAPE*>(message);
        ensureReport();
        m_printer->setPageOrientation(m->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        pageSize(m_printer.get(), m);
        break;
    }
    case MESSAGE_ZR_REPORTPRINTGETPAGESIZE::Code:
        ensureReport();
        pageSize(m_printer.get(), static_cast<MESSAGE_ZR_REPORTPRINTGETPAGESIZE*>(message));
        break;
    case MESSAGE_ZR_REPORTPRINTSENDIMAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_REPORTPRINTSENDIMAGE*>(message);
        ensureReport();
        m_state->addImage(m->image.bytes, static_cast<int>(m->image.size));
        break;
    }
    case MESSAGE_ZR_REPORTPRINTPAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_REPORTPRINTPAGE*>(message);
        if (m->page == m->firstPage) {
            // A report whose last page never came: its job is printed as it stands before the
            // next one begins, on the same printer and with its settings.
            if (jobOpen()) {
                m_painter->end();
                m_state->firstPage = true;
            }
            ensureReport();
            m_painter->begin(m_printer.get());
        }
        // The answer says whether the page was drawn: not without a report or when painting
        // could not begin.
        bool drawn = false;
        if (jobOpen()) {
            QPrinter* printer = m_printer.get();
            interpretReportBlock(*m_painter, *m_state, m->lines.bytes, static_cast<int>(m->lines.size),
                                 [printer] { printer->newPage(); });
            drawn = true;
        }
        if (m->page == m->lastPage) endReport();
        m->drawn = drawn;
        break;
    }
    default:
        break;
    }
}
