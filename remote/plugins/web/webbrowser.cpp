#include "remote/plugins/web/webbrowser.h"

#include "lib_base/appseam.h"
#include "lib_base/qtext.h"
#include "platform/printers.h"
#include "platform/serverpath.h"
#include "remote/app/inisettings.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QSurfaceFormat>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

#include <memory>

// Qt's own setter of the context that OpenGL users share (exported by Qt GUI, not in its public
// headers).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
// How long a print job may take to reach the printer before the server is let go.
constexpr int kPrintTimeoutMs = 120000;

// The engine's sandbox cannot run as root; only then it is switched off (before the engine starts).
// Linked into the program, the engine would make the OpenGL context its pages share while the
// application starts; loaded with the plugin, it leaves that to its user, and a profile made
// without one reads a null context. It is made here, once, as the engine itself would (on a
// platform without OpenGL it stays uncreated, which the engine accepts).
void prepareEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        qt_gl_set_global_share_context(context);
    }
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        writeLogWarning("browser: running as root, the web engine's sandbox is switched off");
    }
}
// What the server names is an address ("http://...", "about:blank") or a file in its Windows form
// ("C:\temp\pagina.htm", "\\servidor\docs\a.htm", "\ajuda\x.htm"). A file goes through the
// server-path mapping like every other file the server names; a UNC name, which the mapping does
// not reach, becomes the standard file address of the share so the engine reports what it could
// not open instead of showing nothing.
QUrl addressOf(const QString& text) {
    // (a one-letter scheme is a drive: no address scheme has one letter)
    const bool drive = text.size() >= 2 && text.at(0).unicode() < 0x80 && text.at(0).isLetter() &&
                       text.at(1) == QLatin1Char(':');
    const bool backslash = text.startsWith(QLatin1Char('\\'));
    const bool unc = text.startsWith(QLatin1String("\\\\")) || text.startsWith(QLatin1String("//"));
    if (unc) {
        QString share = text;
        share.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QUrl::fromLocalFile(share);
    }
    if (drive || backslash) {
        const platform::LocalPath local = platform::mapServerPath(text.toStdString());
        if (!local.path.empty() && !local.device) return QUrl::fromLocalFile(QString::fromStdString(local.path));
    }
    return QUrl::fromUserInput(text, QDir::currentPath());
}
} // namespace

class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile* profile, TIBrowser* browser) : QWebEnginePage(profile, browser), m_browser(browser) {
        connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError refused = error;
            refused.rejectCertificate();
            ++m_browser->m_refusedCertificates;
        });
    }

protected:
    void javaScriptAlert(const QUrl&, const QString&) override { ++m_browser->m_refusedDialogs; }
    bool javaScriptConfirm(const QUrl&, const QString&) override {
        ++m_browser->m_refusedDialogs;
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        ++m_browser->m_refusedDialogs;
        return false;
    }

private:
    TIBrowser* m_browser;
};

TIBrowser::TIBrowser(QWidget* parent) : QWebEngineView(parent) {}

TIBrowser::~TIBrowser() {
    // The page must go before its profile.
    delete page();
    delete m_profile;
}

void TIBrowser::loadControl() {
    prepareEngine();
    if (m_ready) return;
    // A private profile: nothing of the server's pages is kept on disk between runs.
    m_profile = new QWebEngineProfile();
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        download->cancel();
        ++m_refusedDownloads;
    });
    setPage(new TBrowserPage(m_profile, this));
    m_ready = true;
}

QString TIBrowser::homePage() {
    TApplication* app = application();
    TIniSettings* settings = app ? app->iniSettings() : nullptr;
    const QString home = settings ? settings->readString(QStringLiteral("browser"), QStringLiteral("home")) : QString();
    return home.trimmed().isEmpty() ? QStringLiteral("about:blank") : home.trimmed();
}

void TIBrowser::goHome() {
    if (!m_ready) return;
    setUrl(addressOf(homePage()));
}

void TIBrowser::navigate(const QString& text) {
    if (!m_ready) return;
    const QString address = text.trimmed();
    if (address.contains(QLatin1String(HomeMarker), Qt::CaseInsensitive)) {
        goHome();
        return;
    }
    if (address.toLower() == QLatin1String(LocalStartPage)) {
        const QString path = QStringLiteral("%1/%2").arg(QDir::currentPath(), QLatin1String(LocalStartPage));
        if (QFileInfo::exists(path)) setUrl(QUrl::fromLocalFile(path));
        else goHome();
        return;
    }
    setUrl(addressOf(address));
}

bool TIBrowser::print() {
    if (!m_ready) return false;
    QPrinter printer;
    // A window of its own: inside the form, whose hook holds the user's input back while the
    // server's message runs, the dialog would get neither clicks nor its own close.
    QPrintDialog dialog(&printer);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The engine's own PDF keeps the page's text; the view's print would draw pictures of the pages.
    // The result may come after the time limit: it then lands in a state nobody waits for.
    struct Result {
        QByteArray pdf;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    auto result = std::make_shared<Result>();
    QEventLoop loop;
    result->loop = &loop;
    page()->printToPdf(
        [result](const QByteArray& pdf) {
            result->pdf = pdf;
            result->done = true;
            if (result->loop) result->loop->quit();
        },
        printer.pageLayout(), printer.pageRanges());
    if (!result->done) {
        QTimer::singleShot(kPrintTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (result->pdf.isEmpty()) return false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // the dialog's "print to file"
        QSaveFile file(printer.outputFileName());
        return !printer.outputFileName().isEmpty() && file.open(QIODevice::WriteOnly) &&
               file.write(result->pdf) == result->pdf.size() && file.commit();
    }
    QTemporaryFile job(QDir::tempPath() + QStringLiteral("/lumenfront-page-XXXXXX.pdf"));
    if (!job.open() || job.write(result->pdf) != result->pdf.size() || !job.flush()) return false;
    return platform::submitPdfJob(printer.printerName().toStdString(), job.fileName().toStdString(),
                                  title().toStdString(), printer.copyCount());
}

TIBrowserHook::TIBrowserHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TIBrowser* TIBrowserHook::browser() const { return qobject_cast<TIBrowser*>(m_widget.data()); }

QWidget* TIBrowserHook::createWidget() {
    auto* browser = new TIBrowser(containerWidget());
    browser->loadControl();
    return browser;
}

void TIBrowserHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TIBrowser* b = browser();
    switch (message->code) {
    case MESSAGE_ZR_TIBROWSERNAVIGATE::Code:
        if (b) b->navigate(toQString(static_cast<MESSAGE_ZR_TIBROWSERNAVIGATE*>(message)->url));
        return;
    case MESSAGE_ZR_TIBROWSERPRINT::Code:
        if (b) b->print();
        return;
    default: TControlHook::ExecMessage(message);
    }
}

TMessageHook* lf_web_createBrowserHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session) {
    return new TIBrowserHook(id, parentHook, session);
}
