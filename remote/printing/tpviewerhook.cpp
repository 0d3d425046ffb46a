#include "remote/printing/tpviewerhook.h"

#include "lib_base/bounds.h"
#include "lib_base/qvariantconv.h"
#include "lib_base/variant.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/printing/tpviewer.h"

#include <QPrinter>

#include <climits>
#include <memory>

TTPViewerHook::TTPViewerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

TTPViewer* TTPViewerHook::viewer() const { return qobject_cast<TTPViewer*>(widget()); }

QWidget* TTPViewerHook::createWidget() {
    // No printer queue is needed to preview: the PDF engine at high resolution gives the pages.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    auto* viewer = new TTPViewer(printer.get(), containerWidget(), Qt::WindowFlags());
    viewer->adoptPrinter(std::move(printer));
    return viewer;
}

namespace {
// A number argument as an int (a number beyond an int, NaN included, is 0: converting it would be
// undefined).
int wholeNumber(const tVariant& v) { return lfbounds::wholeWithin(v.Double(), INT_MIN, INT_MAX, 0); }
}  // namespace

bool TTPViewerHook::methodCall(int32_t method, const tVariantList& arguments) {
    if (method < 0 || method > 5) return false;
    TTPViewer* v = viewer();
    const int count = arguments.Count();
    if (!v || (method <= 3 && count < 1)) return true;  // known, but nothing to act on
    const tVariant empty;
    const tVariant& first = count > 0 ? *arguments[0] : empty;
    switch (method) {
    case 0: {
        // Only a text names a file; any other type would load nothing sensible.
        if (first.Type() != 'C') return true;
        QVariant path;
        tVariantToQVariant(first, path);
        v->loadFile(path.toString());
        break;
    }
    case 1: {
        const int mode = wholeNumber(first);
        if (mode >= QPrintPreviewWidget::SinglePageView && mode <= QPrintPreviewWidget::AllPagesView)
            v->setViewMode(static_cast<QPrintPreviewWidget::ViewMode>(mode));
        break;
    }
    case 2: {
        const int mode = wholeNumber(first);
        if (mode >= QPrintPreviewWidget::CustomZoom && mode <= QPrintPreviewWidget::FitInView)
            v->setZoomMode(static_cast<QPrintPreviewWidget::ZoomMode>(mode));
        break;
    }
    case 3: v->setCurrentPage(wholeNumber(first)); break;
    default: {
        // The factor is the first argument only when a second one follows it.
        const double factor = count >= 2 ? first.Double() : 1.1;
        if (method == 4) v->zoomIn(factor);
        else v->zoomOut(factor);
        break;
    }
    }
    return true;
}

void registerPrintFileViewer() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETPVIEWER::Code, hookCreator<TTPViewerHook>());
}
