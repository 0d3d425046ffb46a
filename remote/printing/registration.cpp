#include "remote/printing/registration.h"

#include "remote/hooks/resourcemanager.h"
#include "remote/printing/graphicprinthook.h"
#include "remote/printing/pageview.h"
#include "remote/printing/reportprinter.h"
#include "remote/printing/spoolpreview.h"
#include "remote/printing/tprinterhook.h"
#include "remote/printing/tpviewerhook.h"
#include "remote/session/terminal_hook.h"

void registerPrintingHooks() {
    registerPageViewHooks();
    registerSpoolPreviewHooks();
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::LinePrinter, [](TTerminalMessageHook& session) {
        auto* hook = new TPrinterHook(session);
        // The session's current image is the report logo of an open job.
        if (auto* resources = qobject_cast<TResourceManager*>(session.subHook(TTerminalMessageHook::ResourceManager)))
            QObject::connect(resources, &TResourceManager::bmpSetFileName, hook, &TPrinterHook::exec_bmpSetFileName);
        return hook;
    });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::GraphicPrint,
                                          [](TTerminalMessageHook& session) { return new TGraphicPrintHook(session); });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::ReportPrinter,
                                          [](TTerminalMessageHook& s) { return new TReportPrinterHook(s); });
    registerPrintFileViewer();
}
