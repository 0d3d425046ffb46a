#pragma once
// The web browser (ZR_CREATEIEXPLORER): an embedded browser the server navigates and prints. It
// shows no dialog boxes of its own: script alerts, confirmations and prompts are not shown (a
// confirmation or prompt counts as refused), certificate errors are refused and downloads are never
// started. The home page is the settings' "browser"/"home" (default "about:blank").
#include "remote/hooks/controlhook.h"

#include <QWebEngineView>

class QPrinter;
class QWebEngineProfile;

class TIBrowser : public QWebEngineView {
    Q_OBJECT
public:
    // Marks an address that means the home page, anywhere in it and in any case.
    static constexpr const char* HomeMarker = "#_$GOHOME$_#";
    // The name that means that file of the current folder (the home page when it is missing).
    static constexpr const char* LocalStartPage = "zv.htm";

    explicit TIBrowser(QWidget* parent);
    ~TIBrowser() override;

    // Makes the page on its own private profile; ready afterwards.
    void loadControl();
    bool ready() const { return m_ready; }
    void navigate(const QString& text);
    void goHome();
    // The print dialog, then the page to the chosen printer; returns once the job is handed over
    // (false when the dialog was cancelled or printing failed).
    bool print();
    // The script dialogs, certificate errors and downloads refused so far.
    int refusedDialogs() const { return m_refusedDialogs; }
    int refusedCertificates() const { return m_refusedCertificates; }
    int refusedDownloads() const { return m_refusedDownloads; }
    static QString homePage();

private:
    friend class TBrowserPage;
    QWebEngineProfile* m_profile = nullptr;
    bool m_ready = false;
    int m_refusedDialogs = 0;
    int m_refusedCertificates = 0;
    int m_refusedDownloads = 0;
};

class TIBrowserHook : public TControlHook {
    Q_OBJECT
public:
    TIBrowserHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TIBrowser* browser() const;
};

// The plugin's entry: the browser hook of a ZR_CREATEIEXPLORER.
extern "C" TMessageHook* lf_web_createBrowserHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
