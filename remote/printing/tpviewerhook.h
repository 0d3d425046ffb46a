#pragma once
// TTPViewerHook (ZR_CREATETPVIEWER): the print-file preview as a control of a form. The server
// drives it only through method calls: load a file, view and zoom modes, the current page, zoom in
// and out. The printer the preview draws on is made with the widget and handed to it, because the
// widget outlives the hook (its deletion is deferred) and draws on the printer until it goes.
#include "remote/hooks/controlhook.h"

class TTPViewer;

class TTPViewerHook : public TControlHook {
    Q_OBJECT
public:
    TTPViewerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    bool methodCall(int32_t method, const tVariantList& arguments) override;
    QWidget* createWidget() override;
    TTPViewer* viewer() const;
};

// Registers ZR_CREATETPVIEWER with the component factory; called once by the program's start.
void registerPrintFileViewer();
