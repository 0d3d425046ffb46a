#include "remote/printing/tprinterhook.h"

#include "lib_base/assertion.h"
#include "lib_base/qtext.h"
#include "platform/printers.h"
#include "platform/winerror.h"
#include "remote/hooks/resourcemanager.h"
#include "remote/messages/all_messages.h"
#include "remote/printing/tprinter.h"
#include "remote/session/terminal_hook.h"

#include <cerrno>
#include <string>

namespace {

constexpr const char* kSource = "tprinterhook";
constexpr const char* kCheckPrinters =
    "Verifique a instalação de suas impressoras no computador que está executando o Velmoran Derazu.";

[[noreturn]] void fail(const char* what, int line, int error = 0) {
    std::string text = std::string(what) + kCheckPrinters;
    if (error != 0) text += "\nWIN ERROR CODE [ " + std::to_string(platform::win32FromErrno(error)) + " ]";
    throw TRemoteException(brandedText(text.c_str()).c_str(), kSource, line);
}

constexpr const char* kBeginFailed = "ERR0015: Erro desconhecido ao iniciar processo de impressão.\n";
constexpr const char* kEndFailed = "ERR0016: Erro desconhecido ao terminar processo de impressão.\n";
constexpr const char* kPrintFailed = "ERR0017: Erro desconhecido durante processo de impressão.\n";

} // namespace

TPrinterHook::TPrinterHook(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)),
      m_resources(qobject_cast<TResourceManager*>(session.subHook(TTerminalMessageHook::ResourceManager))) {
    setConnection(session.connection());
}

TPrinterHook::~TPrinterHook() {
    delete m_printer.data();
}

void TPrinterHook::reloadLogos() {
    if (TPrinter* p = m_printer.data()) p->reloadLogos(m_resources ? m_resources->pixmap() : QPixmap());
}

void TPrinterHook::exec_bmpSetFileName() {
    reloadLogos();
}

void TPrinterHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_PRTBEGIN::Code: {
        auto* m = static_cast<MESSAGE_ZR_PRTBEGIN*>(message);
        delete m_printer.data();
        bool begun = false;
        try {
            m_printer = new TPrinter(this);
            begun = m_printer->begin(toQString(m->printer), toQString(m->pageFormat), m->leftMargin,
                                     toQString(m->documentName));
        } catch (const std::exception&) {
            begun = false;
        }
        if (!begun) {
            // No half-made job stays behind: PRTISPRINTING answers false and PRTSAY does nothing.
            delete m_printer.data();
            fail(kBeginFailed, __LINE__);
        }
        reloadLogos();
        break;
    }
    case MESSAGE_ZR_PRTSAYADD::Code: {
        auto* m = static_cast<MESSAGE_ZR_PRTSAYADD*>(message);
        if (TPrinter* p = m_printer.data()) p->sayAdd(m->row, m->column, toQString(m->text));
        break;
    }
    case MESSAGE_ZR_PRTSAY::Code:
        if (TPrinter* p = m_printer.data()) p->say();
        break;
    case MESSAGE_ZR_PRTEJECT::Code:
        if (TPrinter* p = m_printer.data()) {
            errno = 0;
            if (!p->eject()) fail(kPrintFailed, __LINE__, errno);
        }
        break;
    case MESSAGE_ZR_PRTISPRINTING::Code: {
        TPrinter* p = m_printer.data();
        static_cast<MESSAGE_ZR_PRTISPRINTING*>(message)->printing = p && p->printing();
        break;
    }
    case MESSAGE_ZR_PRTEND::Code:
        if (TPrinter* p = m_printer.data()) {
            const bool ended = p->end();
            delete p;
            if (!ended) fail(kEndFailed, __LINE__);
        }
        break;
    case MESSAGE_ZR_ISPRINTER::Code: {
        auto* m = static_cast<MESSAGE_ZR_ISPRINTER*>(message);
        m->isPrinter = platform::isPrinterDevice(toQString(m->port).toStdString());
        break;
    }
    default: break;
    }
}
