// The web browser through a real session against the test server: made by ZR_CREATEIEXPLORER through
// the component factory, its pages from a lighttpd the test starts. Addresses with spaces around
// them navigated; the home marker anywhere and in any case goes to the home page of the settings;
// "zv.htm" in any case opens that file of the current folder, or the home page without it, while an
// address that only begins with it is navigated unchanged; a file named the Windows way opens the
// file the drive table maps it to, a share its standard file address; script dialogs are not shown; a page
// behind a certificate no one trusts is refused; printing, through the print dialog accepted onto a
// PDF queue of a private CUPS spooler, gives a page holding the page's text.
#include "peripherysession.h"

#include "remote/controls/registration.h"
#include "remote/plugins/web/webbrowser.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/cups.h"
#include "robot.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// The web engine frees some of its own objects with a sized delete of a base class (its code, not
// this program's); the rest of the checks stay on. Its GPU process has no use on Xvfb.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
// Its libraries keep a few buffers for the life of the process (the software GL driver among them,
// which the GL library unloads before the leak check: kept loaded, its allocations can be named).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:swrast_dri.so\n";
}
[[maybe_unused]] static void* const keepGlDriver =
    ::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);

namespace {

namespace f = ts::f;
using namespace formsession;
using periphery::Pack;

constexpr uint16_t kBrowser = 270;

ts::Message go(const std::string& address) {
    return {kBrowser, wire::ZR_TIBROWSERNAVIGATE, {f::String(address)}};
}

void page(const std::string& path, const std::string& title, const std::string& body = "") {
    std::ofstream(path) << "<html><head><title>" << title << "</title></head><body><p>" << title << "</p>" << body
                        << "</body></html>";
}

bool dialogShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w)) return true;
    return false;
}

TEST(BrowserSession, NavigatesHomeMarkerLocalStartPageAndRefusesWhatAUserWouldBeAsked) {
    PERIPHERY_NEEDS_DISPLAY();
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    // before the first print support call: the toolkit asks the spooler that CUPS_SERVER names
    cupstest::Spooler& spooler = cupstest::spooler();
    if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
    httpservices::Folder certs;
    httpservices::Certificates certificates(certs);
    if (!certificates.error.empty()) LF_UNAVAILABLE(certificates.error);
    httpservices::Lighttpd web(&certificates);
    if (!web.missing.empty()) LF_UNAVAILABLE(web.missing);
    page(web.docs() + "/pagina.html", "Pagina");
    page(web.docs() + "/inicio.html", "Inicio");
    page(web.docs() + "/segura.html", "Segura");
    page(web.docs() + "/impressa.html", "Impressa", "<p>Xilografia</p>");
    page(web.docs() + "/scripts.html", "Scripts",
         "<script>alert('oi'); var c = confirm('certo?'); var p = prompt('nome?', 'x');"
         "document.title = 'scripts ' + c + ' ' + p;</script>");
    // the client's current folder, where "zv.htm" is looked for
    periphery::TempDir folder;
    std::filesystem::create_directories(folder / "temp");
    std::filesystem::create_directories(folder / "ajuda");
    page(folder / "temp/pagina.htm", "Windows local");
    page(folder / "ajuda/indice.htm", "Ajuda local");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path)));
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{before};

    struct Step {
        Pack pack;
        std::function<bool(TIBrowser*)> done;
    };
    bool loading = false;
    const auto titled = [](const char* title) { return [title](TIBrowser* b) { return b->title() == title; }; };
    const std::vector<Step> steps = {
        {{go("  " + web.url("/pagina.html") + "\t ")}, titled("Pagina")},
        {{go(" xx#_$gohome$_#yy ")}, titled("Inicio")},
        {{go(web.url("/pagina.html"))}, titled("Pagina")},
        {{go("ZV.HTM")}, titled("Inicio")},  // no such file here: home
        {{go(web.url("/pagina.html"))}, titled("Pagina")},
        {{go(" Zv.Htm ")}, titled("ZV local")},
        {{go("zv.htm?x=1")},
         [](TIBrowser* b) { return b->url().toString().contains("zv.htm?x=1") && !b->url().isLocalFile(); }},
        {{go(web.url("/scripts.html"))}, titled("scripts false null")},
        // files the server names the Windows way: through the drive table, the case need not match
        {{go("C:\\TEMP\\Pagina.HTM")}, [](TIBrowser* b) { return b->title() == "Windows local" && b->url().isLocalFile(); }},
        {{go("\\ajuda\\indice.htm")}, titled("Ajuda local")},
        // a share the mapping does not reach: its standard file address, which the engine reports
        {{go("\\\\servidor\\docs\\a.htm")},
         [](TIBrowser* b) { return b->url().host() == "servidor" && b->url().path() == "/docs/a.htm"; }},
        // refused, and the engine's own error page in its place before the server goes on
        {{go(web.tlsUrl("/segura.html"))}, [&](TIBrowser* b) { return b->refusedCertificates() > 0 && !loading; }},
        {{go(web.url("/impressa.html"))}, titled("Impressa")},
        {{{kBrowser, wire::ZR_TIBROWSERPRINT, {}}}, [](TIBrowser*) { return true; }},
    };
    const size_t printStep = steps.size() - 1;
    std::vector<Pack> packs;
    for (const Step& s : steps) packs.push_back(s.pack);
    periphery::SteppedServer server(
        form({control(wire::ZR_CREATEIEXPLORER, kBrowser, 0, {}, 300), periphery::nextButton()}), packs,
        kBrowser);
    SessionClient client(server.port(), "[browser]\nhome=" + web.url("/inicio.html") + "\n[drives]\nc=" + folder.path + "\n");
    registerControlHooks();
    // The engine's own native window may keep the activation: the form only has to be up and idle.
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* h = hookOf<TIBrowserHook>(client, kBrowser);
            TWindowHook* form = formHook(client);
            return h && h->browser() && form && form->widget() && form->widget()->isVisible() && form->blockCount() == 0;
        },
        kClientLimit));
    TWindowHook* hook = formHook(client);
    TIBrowser* browser = hookOf<TIBrowserHook>(client, kBrowser)->browser();
    EXPECT_TRUE(browser->ready());
    EXPECT_EQ(TIBrowser::homePage().toStdString(), web.url("/inicio.html"));
    // A navigation the server asks for while the engine still commits the error page of a refused one
    // may be dropped by the engine: the test goes on as the server's user would, once the page is up.
    QObject::connect(browser, &QWebEngineView::loadStarted, browser, [&] { loading = true; });
    QObject::connect(browser, &QWebEngineView::loadFinished, browser, [&](bool) { loading = false; });
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 5) page(folder / "zv.htm", "ZV local");
        // the user takes the print dialog as it comes: the spooler's default queue
        Robot robot;
        int dialogs = 0;
        if (i == printStep)
            robot.then([&] {
                const auto shown = Robot::shown<QPrintDialog>();
                if (shown.empty()) return false;
                ++dialogs;
                // its own print button, as a user would
                auto* buttons = shown.front()->findChild<QDialogButtonBox*>();
                QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                if (!ok) return false;
                ok->click();
                return true;
            });
        ASSERT_TRUE(server.reached(int(i) + 1));
        // each navigation answered once, without fields
        EXPECT_EQ(server.transcript().count(wire::ZR_RETURN, kBrowser), int(i) + 1);
        for (int a = server.transcript().find(wire::ZR_RETURN, kBrowser); a >= 0;
             a = server.transcript().find(wire::ZR_RETURN, kBrowser, a + 1))
            EXPECT_EQ(server.transcript().body(a), std::string());
        EXPECT_TRUE(pumpUntil([&] { return steps[i].done(browser); }, kClientLimit))
            << browser->url().toString().toStdString() << " " << browser->title().toStdString();
        EXPECT_FALSE(dialogShown());
        if (i == printStep) {
            EXPECT_EQ(dialogs, 1);
            const std::string pdf = spooler.takeOutput("lfpdf");
            ASSERT_FALSE(pdf.empty()) << spooler.log();
            std::vector<std::string> texts;
            for (const cupstest::Word& w : cupstest::words(pdf)) texts.push_back(w.text);
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Xilografia"), texts.end()) << ::testing::PrintToString(texts);
            auto info = cupstest::info(pdf);
            EXPECT_EQ(info["Pages"], "1");
            // the paper of the queue the dialog chose
            EXPECT_NE(info["Page size"].find("(A4)"), std::string::npos) << info["Page size"];
        }
        if (i + 1 < steps.size()) server.next(client);
    }
    EXPECT_EQ(browser->refusedDialogs(), 3);
    EXPECT_NE(browser->title(), "Segura");
    closeForm(hook, client, server.server);
}

} // namespace
