#include "remote/services/execinclient.h"

#include "lib_base/binarybuffer.h"
#include "lib_base/qtext.h"
#include "lib_base/serialsupport.h"
#include "lib_base/stringlist.h"
#include "platform/launch.h"
#include "platform/printers.h"
#include "platform/serverpath.h"
#include "remote/app/tapplication.h"
#include "remote/controls/chartlist.h"
#include "remote/hooks/objecthook.h"
#include "remote/services/officebridge.h"
#include "remote/session/environment.h"
#include "remote/session/terminal_hook.h"

#include <QDebug>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

// ---- parameters ----

int TExecParameters::count() const { return m_list.Count(); }

QByteArray TExecParameters::bytes(int index) const {
    if (index < 0 || index >= m_list.Count() || !m_list[index])
        throw std::out_of_range("parameter " + std::to_string(index) + " missing");
    const tBinaryBuffer* b = m_list[index];
    // a received block holds one terminating byte beyond the parameter's bytes
    const int length = b->Length() > 0 ? b->Length() - 1 : 0;
    return QByteArray(reinterpret_cast<const char*>(b->Data()), length);
}

QByteArray TExecParameters::text(int index) const {
    QByteArray b = bytes(index);
    if (b.isEmpty()) throw std::invalid_argument("parameter " + std::to_string(index) + " holds no text");
    b.chop(1);
    return b;
}

int TExecParameters::number(int index) const {
    const QByteArray b = bytes(index);  // QByteArray keeps a NUL after its bytes
    const long long value = std::strtoll(b.constData(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

QByteArray TExecParameters::data(int index, int limit) const {
    const QByteArray b = bytes(index);
    if (b.isEmpty() || b.size() > limit)
        throw std::length_error("parameter " + std::to_string(index) + " does not fit the buffer");
    return b;
}

// ---- the commands ----

namespace {

struct Openers {
    std::mutex lock;
    TMailOpener mail;
};
Openers& openers() {
    static Openers o;
    return o;
}

void openMail() {
    TMailOpener opener;
    {
        std::lock_guard<std::mutex> g(openers().lock);
        opener = openers().mail;
    }
    if (opener) {
        opener(QStringLiteral("mailto:"));
        return;
    }
    unsigned error = 0;
    const std::string program = platform::resolveProgram("xdg-open", error);
    if (!program.empty()) platform::startProgram(program, {program, "mailto:"}, std::string(), false);
}

// The CUPS queues, the default one first and not again among the others.
QStringList printers() {
    QStringList out;
    const std::string standard = platform::defaultPrinterQueue();
    if (!standard.empty()) out << QString::fromStdString(standard);
    for (const std::string& queue : platform::printerQueues())
        if (queue != standard) out << QString::fromStdString(queue);
    return out;
}

// The printer and serial ports of the drive table whose device is there.
QStringList ports() {
    QStringList out;
    for (const char* kind : {"lpt", "com"})
        for (int i = 1; i <= 9; ++i) {
            const std::string name = kind + std::to_string(i);
            std::error_code error;
            if (std::filesystem::exists(platform::devicePath(name), error))
                out << QString::fromStdString(name).toUpper() + QLatin1Char(':');
        }
    return out;
}

void debugLines(const TExecParameters& p) {
    for (int i = 0; i < p.count(); ++i)
        qDebug().noquote() << QString::asprintf("ShowAbout  - %d -  %s", i, p.bytes(i).constData());
}

QString chartText(const TExecParameters& p, int index) { return toQString(p.text(index).constData()); }

void chartCommand(TTerminalMessageHook& session, int code, const TExecParameters& p, QStringList& results) {
    TClientChartList* charts = session.chartList();
    auto t = [&](int i) { return chartText(p, i); };
    if (code == 300) {
        const auto id = static_cast<uint16_t>(std::strtol(p.text(0).constData(), nullptr, 10));
        auto* hook = dynamic_cast<TObjectHook*>(session.findObjectHook(id));
        QWidget* widget = hook ? hook->widget() : nullptr;
        results << (widget && charts ? charts->createChart(widget, t(1)) : QStringLiteral("-1"));
        return;
    }
    if (!charts) return;
    switch (code) {
    case 301: charts->deleteChart(t(0)); break;
    case 302: charts->clearChart(t(0)); break;
    case 303: charts->addValue(t(0), t(1), t(2), t(3), t(4)); break;
    case 304: charts->setScale(t(0), t(1)); break;
    case 305: charts->setChartGeometry(t(0), t(1), t(2), t(3), t(4), t(5)); break;
    case 306: charts->set3D(t(0), t(1)); break;
    case 307: charts->setChartType(t(0), t(1)); break;
    default: break;
    }
}

void serialCommand(int code, const TExecParameters& p, QStringList& results) {
    TApplication* app = application();
    SerialSupportLibrary* serial = app ? app->serialSupport() : nullptr;
    if (!serial) return;
    tStringList output;
    if (p.count() > 0) {
        const QByteArray input = p.bytes(0);
        // the parameter's bytes without the server's NUL
        serial->call(code, input.constData(), input.isEmpty() ? 0 : int(input.size()) - 1, output);
    } else {
        serial->call(code, nullptr, 0, output);
    }
    for (const char* line : output) results << toQString(line);
}

void officeEvent(const TExecParameters& p) {
    QStringList list;
    for (int i = 1; i < p.count(); ++i) list << toQString(p.text(i).constData());
    if (TApplication* app = application()) app->emitTAxFormEvent(list);
}

} // namespace

bool execInClient(TTerminalMessageHook& session, int code, const tBinaryList& parameters, QStringList& results) {
    results.clear();
    const TExecParameters p(parameters);
    if (code == 100) return true;  // there is no Windows folder to tell
    if (code == 201) {
        openMail();
        return true;
    }
    if (code == 202) {
        debugLines(p);
        return true;
    }
    if (code == 203) {
        results = printers();
        return true;
    }
    if (code == 204) {
        results = ports();
        return true;
    }
    if (code >= 300 && code <= 307) {
        chartCommand(session, code, p, results);
        return true;
    }
    if (code >= 309 && code <= 368) {
        serialCommand(code, p, results);
        return true;
    }
    if (code == 400) {
        if (p.count() > 0 && p.text(0) == "OfficeEvent")
            officeEvent(p);
        else
            officeCommand(session, p, results);
        return true;
    }
    if (code >= 401 && code <= 416) {
        wordCommand(code, p, results);
        return true;
    }
    if (code == 500) {
        // the server asked to wait: no time limit; windows repaint meanwhile but take no input
        const QString line = toQString(p.text(0).constData());
        results << QString::number(runCommandLine(line, p.number(1), true));
        return true;
    }
    if (code >= 501 && code <= 505) throw std::runtime_error("speech output is not available");
    return false;
}

void registerExecInClient() {
    setExecInClient([](TTerminalMessageHook& session, int command, const tBinaryList& buffers) {
        QStringList results;
        execInClient(session, command, buffers, results);
        return results;
    });
}

void setMailOpener(TMailOpener opener) {
    std::lock_guard<std::mutex> g(openers().lock);
    openers().mail = std::move(opener);
}
