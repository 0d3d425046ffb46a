#pragma once
// A private CUPS spooler for the printing tests, and readers of the PDF pages it writes.
//
// A test program starts one cupsd for all its tests (cupstest::spooler(), started on first use and
// stopped when the program ends): its own configuration, spool and log folders in a temporary
// folder, a free loopback port, nothing shared with the machine's spooler. CUPS_SERVER is set for
// the process so that the toolkit's print support and the CUPS tools reach it. Its queues are PDF
// queues: the job's PDF is written unchanged by a file: device into the test's folder (one file per
// queue, taken aside after each job); a cups-pdf queue goes through CUPS's filters and the cups-pdf
// back end instead. The pages are read with poppler's pdftotext -bbox, pdfinfo and
// pdftoppm.
//
// Under CI a spooler that cannot be started fails the test (see unavailable.h) with cupsd's own
// output in the reason.
#include "tests/support/childproc.h"
#include "tests/support/loopback.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cupstest {

inline std::string readFile(const std::string& path) { return childproc::fileText(path); }

// A PostScript printer description that takes PDF as it is: A4 by default, Letter besides, with
// half-inch-less quarter-inch margins; the pass-through filter hands the job's PDF to the device.
inline const char* pdfQueueDescription() {
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LFPDF.PPD\"\n*Manufacturer: \"lumenfront tests\"\n"
           "*Product: \"(PDF file)\"\n*ModelName: \"PDF file\"\n*ShortNickName: \"PDF file\"\n"
           "*NickName: \"PDF file\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
           "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
           "*TTRasterizer: Type42\n*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 gziptoany\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
           "*ImageableArea Letter/Letter: \"18 18 594 774\"\n*DefaultPaperDimension: A4\n"
           "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/Letter: \"612 792\"\n";
}

class Spooler {
public:
    Spooler() = default;
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;
    ~Spooler() { stop(); }

    // Starts cupsd; false with the reason (cupsd's own output among it) in failure().
    bool start() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-cups-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return fail("no temporary folder for cupsd");
        m_folder = tmpl;
        for (const char* sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log", "out"})
            std::filesystem::create_directories(m_folder + "/" + sub);
        // cupsd runs the filters as its own unprivileged user: the spool must be reachable.
        std::filesystem::permissions(m_folder, std::filesystem::perms::all);
        std::filesystem::permissions(m_folder + "/spool/tmp", std::filesystem::perms::all);
        std::filesystem::permissions(m_folder + "/out", std::filesystem::perms::all);
        int port = 0;
        const int probe = listenOnLoopback(&port);
        ::close(probe);
        m_port = port;
        std::ofstream(m_folder + "/etc/cupsd.conf")
            << "Listen 127.0.0.1:" << m_port << "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
            << "DefaultAuthType None\nMaxJobs 0\nPreserveJobHistory No\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
        std::ofstream(m_folder + "/etc/cups-files.conf")
            << "ServerRoot " << m_folder << "/etc\nRequestRoot " << m_folder << "/spool\nTempDir " << m_folder
            << "/spool/tmp\nCacheDir " << m_folder << "/cache\nStateDir " << m_folder << "/state\nErrorLog "
            << m_folder << "/log/error_log\nAccessLog " << m_folder << "/log/access_log\nPageLog " << m_folder
            << "/log/page_log\nFileDevice Yes\n";
        std::ofstream(m_folder + "/etc/ppd/lfpdf.ppd") << pdfQueueDescription();
        if (!m_cupsd.start({"cupsd", "-f", "-c", m_folder + "/etc/cupsd.conf", "-s", m_folder + "/etc/cups-files.conf"},
                           m_folder + "/log/cupsd.out"))
            return fail("cupsd cannot be started (is the cups package installed?)");
        // Ready when it takes connections; bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
            const int fd = connectToLoopback(m_port);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            if (!m_cupsd.running()) return fail("cupsd ended at start");
            if (std::chrono::steady_clock::now() > deadline) return fail("cupsd did not listen within 15 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::setenv("CUPS_SERVER", server().c_str(), 1);
        m_ready = true;
        return true;
    }

    void stop() {
        m_cupsd.stop();
        for (const std::string& conf : m_cupsPdfConfigs) {
            std::error_code ignored;
            std::filesystem::remove(conf, ignored);
        }
        m_cupsPdfConfigs.clear();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
        m_folder.clear();
        m_ready = false;
    }

    bool ready() const { return m_ready; }
    const std::string& failure() const { return m_failure; }
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    const std::string& folder() const { return m_folder; }

    // A PDF queue (made the default one when asked) whose default paper is `paper` ("A4" or
    // "Letter"); false with the reason in failure().
    bool addQueue(const std::string& name, bool makeDefault = false, const std::string& paper = "A4") {
        const std::string out = m_folder + "/log/lpadmin.out";
        std::vector<std::string> args{"lpadmin", "-h", server(), "-p", name, "-E", "-v", "file://" + outputPath(name),
                                      "-P", m_folder + "/etc/ppd/lfpdf.ppd", "-o", "PageSize=" + paper};
        if (childproc::run(args, out, "", 20000) != 0) return fail("lpadmin could not add queue " + name);
        if (makeDefault && childproc::run({"lpadmin", "-h", server(), "-d", name}, out, "", 20000) != 0)
            return fail("lpadmin could not make " + name + " the default queue");
        return true;
    }

    // A queue through the whole filter chain of a real printer: the cups-pdf back end
    // (printer-driver-cups-pdf) with its own printer description, which has the job turned into
    // PostScript by CUPS's filters and written as a PDF by Ghostscript. The back end reads its
    // settings only from the system's CUPS folder: this instance's file there ("cups-pdf-<instance>.conf",
    // removed when the spooler stops) sends everything into the spooler's own folder. False with
    // the reason in failure().
    bool addCupsPdfQueue(const std::string& name) {
        const std::string ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
        if (!std::filesystem::exists(ppd) || !std::filesystem::exists("/usr/lib/cups/backend/cups-pdf"))
            return fail("the cups-pdf back end is not installed (package printer-driver-cups-pdf)");
        const std::string instance = "lftest" + std::to_string(::getpid()) + name;
        const std::string conf = "/etc/cups/cups-pdf-" + instance + ".conf";
        for (const char* sub : {"cups-pdf/out", "cups-pdf/spool", "cups-pdf/anonymous"}) {
            std::filesystem::create_directories(m_folder + "/" + sub);
            std::filesystem::permissions(m_folder + "/" + sub, std::filesystem::perms::all);
        }
        {
            std::ofstream out(conf);
            out << "Out " << m_folder << "/cups-pdf/out\nAnonDirName " << m_folder << "/cups-pdf/anonymous\nSpool "
                << m_folder << "/cups-pdf/spool\nLog " << m_folder << "/log\nGrp root\nLogType 3\nUserUMask 0000\n"
                << "AnonUMask 0000\n";
            if (!out) return fail("cannot write " + conf + " (the cups-pdf back end reads its settings only there)");
        }
        m_cupsPdfConfigs.push_back(conf);
        const std::string out = m_folder + "/log/lpadmin.out";
        if (childproc::run({"lpadmin", "-h", server(), "-p", name, "-E", "-v", "cups-pdf:/" + instance, "-P", ppd, "-o",
                            "PageSize=A4"},
                           out, "", 20000) != 0)
            return fail("lpadmin could not add the cups-pdf queue " + name);
        return true;
    }

    // Waits (bounded) for the next PDF that the cups-pdf back end writes whole, then moves it aside
    // (as takeOutput). The moved file, or empty.
    std::string takeCupsPdfOutput(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const std::string folder = m_folder + "/cups-pdf/out";
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code e;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, e)) {
                const std::string path = entry.path().string();
                if (entry.path().extension() != ".pdf" || !entry.is_regular_file(e)) continue;
                if (childproc::run({"pdfinfo", path}, "", "", 10000) != 0) continue;
                const std::string taken = m_folder + "/out/cups-pdf-" + std::to_string(++m_taken) + ".pdf";
                std::filesystem::rename(path, taken, e);
                if (!e) return taken;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Where the device of the queue writes.
    std::string outputPath(const std::string& queue) const { return m_folder + "/out/" + queue + ".pdf"; }

    // Waits (bounded) for the queue's next job to be written whole (pdfinfo reads it), then moves
    // the file aside so that the next job of the queue has its own. The moved file, or empty.
    std::string takeOutput(const std::string& queue, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const std::string path = outputPath(queue);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code e;
            if (std::filesystem::exists(path, e) && std::filesystem::file_size(path, e) > 0 &&
                childproc::run({"pdfinfo", path}, "", "", 10000) == 0) {
                const std::string taken = m_folder + "/out/" + queue + "-" + std::to_string(++m_taken) + ".pdf";
                std::filesystem::rename(path, taken, e);
                if (!e) return taken;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // cupsd's own output and error log, for failure messages.
    std::string log() const {
        if (m_folder.empty()) return {};
        std::string text = readFile(m_folder + "/log/cupsd.out") + readFile(m_folder + "/log/error_log") +
                           readFile(m_folder + "/log/lpadmin.out");
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/log", e))
            if (entry.path().filename().string().find("cups-pdf") != std::string::npos) text += readFile(entry.path().string());
        return text;
    }

private:
    bool fail(const std::string& why) {
        m_failure = why + "\n" + log();
        return false;
    }

    childproc::Background m_cupsd;
    std::string m_folder;
    std::vector<std::string> m_cupsPdfConfigs;  // the back end's settings files of this spooler
    std::string m_failure;
    int m_port = 0;
    int m_taken = 0;
    bool m_ready = false;
};

// The test program's spooler: started on first use with the queues of `queues` (name and default
// paper; the first one the default queue), stopped when the program ends.
inline Spooler& spooler(const std::vector<std::pair<std::string, std::string>>& queues = {{"lfpdf", "A4"}}) {
    static Spooler instance;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (instance.start())
            for (size_t i = 0; i < queues.size(); ++i)
                if (!instance.addQueue(queues[i].first, i == 0, queues[i].second)) break;
    }
    return instance;
}

// ---- the pages ----

struct Word {
    int page = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top left
    std::string text;
};

inline std::string unescapeHtml(std::string s) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    return s;
}

// Every word of the document with its box (pdftotext -bbox).
inline std::vector<Word> words(const std::string& pdf) {
    const std::string html = pdf + ".bbox.html";
    std::vector<Word> out;
    if (childproc::run({"pdftotext", "-bbox", pdf, html}, "", "", 30000) != 0) return out;
    const std::string text = readFile(html);
    int page = 0;
    size_t at = 0;
    auto attribute = [&](size_t from, const char* name) {
        const std::string key = std::string(name) + "=\"";
        const size_t k = text.find(key, from);
        return k == std::string::npos ? 0.0 : std::atof(text.c_str() + k + key.size());
    };
    for (;;) {
        const size_t nextPage = text.find("<page ", at);
        const size_t nextWord = text.find("<word ", at);
        if (nextWord == std::string::npos) break;
        if (nextPage != std::string::npos && nextPage < nextWord) {
            ++page;
            at = nextPage + 6;
            continue;
        }
        const size_t close = text.find('>', nextWord);
        const size_t end = text.find("</word>", close);
        if (close == std::string::npos || end == std::string::npos) break;
        Word w;
        w.page = page;
        w.xMin = attribute(nextWord, "xMin");
        w.yMin = attribute(nextWord, "yMin");
        w.xMax = attribute(nextWord, "xMax");
        w.yMax = attribute(nextWord, "yMax");
        w.text = unescapeHtml(text.substr(close + 1, end - close - 1));
        out.push_back(w);
        at = end;
    }
    return out;
}

// pdfinfo's fields ("Pages", "Page size", "Title", "Creator"...).
inline std::map<std::string, std::string> info(const std::string& pdf) {
    std::map<std::string, std::string> out;
    const std::string file = pdf + ".info.txt";
    if (childproc::run({"pdfinfo", pdf}, file, "", 30000) != 0) return out;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        out[line.substr(0, colon)] = line.substr(v);
    }
    return out;
}

// One page drawn at `dpi` into a PNG file (pdftoppm); its path, or empty.
inline std::string renderPage(const std::string& pdf, int page, int dpi) {
    const std::string prefix = pdf + ".p" + std::to_string(page) + "-" + std::to_string(dpi);
    const std::string p = std::to_string(page);
    if (childproc::run({"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-png", "-singlefile", pdf, prefix},
                       "", "", 60000) != 0)
        return {};
    return prefix + ".png";
}

} // namespace cupstest
