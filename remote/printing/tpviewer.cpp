#include "remote/printing/tpviewer.h"

#include "remote/printing/printstream.h"

#include "platform/serverpath.h"

#include <QGraphicsView>
#include <QPrinter>

ZidavAzadizi::ZidavAzadizi(QObject* parent) : QObject(parent) {}

void ZidavAzadizi::printDocument(QPrinter* printer) {
    printed = false;
    if (path.isEmpty() || !printer) return;
    // The server names its print file the Windows way ("C:\\tmp\\REL.PTF"): the same mapping as every
    // other file it names, anew at each rendering (the file may appear after the path was given).
    const platform::LocalPath local = platform::mapServerPath(path.toStdString());
    if (local.path.empty() || local.device) return;
    ParserExt parser(printer, imageMode, 2.5);
    if (parser.Load(QString::fromStdString(local.path)) && parser.Start() && parser.Run()) printed = true;
}

TTPViewer::TTPViewer(QPrinter* printer, QWidget* parent, Qt::WindowFlags flags)
    : QPrintPreviewWidget(printer, parent, flags), m_document(new ZidavAzadizi(this)) {
    connect(this, &QPrintPreviewWidget::paintRequested, m_document, &ZidavAzadizi::printDocument);
    // The pages' view keeps its vertical scroll bar: in facing pages fitted to the width or into
    // the view, a bar that comes and goes changes the width the pages are fitted to, which brings
    // it back or takes it away again, a re-layout without end that holds the GUI thread while the
    // viewer shows.
    if (auto* view = findChild<QGraphicsView*>()) view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The preview's own destructor never draws on the printer, so the printer may go first.
TTPViewer::~TTPViewer() = default;

void TTPViewer::adoptPrinter(std::unique_ptr<QPrinter> printer) { m_printer = std::move(printer); }

void TTPViewer::loadFile(const QString& path) {
    m_document->path = path;
    updatePreview();
}

void TTPViewer::setOffset(const QSize& offset) {
    m_document->offsetWidth = offset.width();
    m_document->offsetHeight = offset.height();
    updatePreview();
}
