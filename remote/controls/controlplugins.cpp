#include "remote/controls/controlplugins.h"

#include "lib_base/appseam.h"
#include "lib_base/qtext.h"
#include "platform/printers.h"
#include "platform/serverpath.h"
#include "remote/app/inisettings.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <array>
#include <memory>

namespace controlplugins {
namespace {

// What the plugins take from the program beyond the hook classes and the chart widget (whose file
// holds the chart description's functions) that every such program holds anyway: named here so
// that the linker keeps them in every program that may load a plugin.
[[maybe_unused]] const std::array<const void*, 6> kUsedByPlugins{
    reinterpret_cast<const void*>(&platform::submitPdfJob),
    reinterpret_cast<const void*>(&platform::mapServerPath),
    reinterpret_cast<const void*>(&writeLogWarning),
    reinterpret_cast<const void*>(&application),
    reinterpret_cast<const void*>(static_cast<QString (*)(const tString&, int)>(&toQString)),
    reinterpret_cast<const void*>(&TComponentFactoryHook::registerCreator),
};

struct State {
    std::unique_ptr<QLibrary> library;
    bool failed = false;
};

struct Registry {
    QStringList folders;
    bool foldersSet = false;
    std::array<State, 3> plugins;
};

Registry& registry() {
    static Registry r;
    return r;
}

QStringList defaultFolders() {
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/lumenfront"));
#ifdef LF_BUILD_PLUGIN_DIR
    folders << QStringLiteral(LF_BUILD_PLUGIN_DIR);
#endif
    return folders;
}

void logFailure(Plugin plugin, const QString& why) {
    const QString text = QStringLiteral("plugin %1 not loaded (%2): its controls are not available")
                             .arg(QLatin1String(fileName(plugin)), why);
    writeLogWarning(text.toUtf8().constData());
    qWarning("%s", qPrintable(text));
}

}  // namespace

const char* fileName(Plugin plugin) {
    switch (plugin) {
    case Plugin::Web: return "liblumenfront-web.so";
    case Plugin::Media: return "liblumenfront-media.so";
    case Plugin::Charts: return "liblumenfront-charts.so";
    }
    return "";
}

QStringList searchFolders() {
    Registry& r = registry();
    return r.foldersSet ? r.folders : defaultFolders();
}

void setSearchFolders(const QStringList& folders) {
    Registry& r = registry();
    r.folders = folders;
    r.foldersSet = true;
    for (State& s : r.plugins)
        if (!s.library) s.failed = false;
}

void* entry(Plugin plugin, const char* name) {
    State& state = registry().plugins[size_t(plugin)];
    if (!state.library) {
        if (state.failed) return nullptr;
        QString reasons;
        for (const QString& folder : searchFolders()) {
            const QString path = QDir(folder).absoluteFilePath(QLatin1String(fileName(plugin)));
            if (!QFileInfo(path).isFile()) continue;
            auto library = std::make_unique<QLibrary>(path);
            // Every symbol resolved at once, so that a plugin that does not fit the program is
            // refused here rather than failing in the middle of a message; never unloaded, since
            // its widgets and meta-objects live as long as the program.
            library->setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
            if (library->load()) {
                state.library = std::move(library);
                break;
            }
            reasons += library->errorString() + QStringLiteral("; ");
        }
        if (!state.library) {
            state.failed = true;
            logFailure(plugin, reasons.isEmpty() ? QStringLiteral("not found in %1").arg(searchFolders().join(QStringLiteral(", ")))
                                                 : reasons.chopped(2));
            return nullptr;
        }
    }
    void* address = reinterpret_cast<void*>(state.library->resolve(name));
    if (!address) logFailure(plugin, QStringLiteral("no entry %1").arg(QLatin1String(name)));
    return address;
}

}  // namespace controlplugins
