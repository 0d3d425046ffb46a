#include "remote/app/selfupdate.h"

#include "lib_base/buildvariant.h"
#include "remote/app/tapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kNotify = "- Notifique o Administrador do sistema para proceder atualização da versão do Velmoran Derazu.";

// The "<base>.NNN" folders of appDir (no symbolic links), sorted by name.
QFileInfoList numberedFolders(const QString& appDir, const QString& base) {
    QDir dir(appDir);
    return dir.entryInfoList({base + QStringLiteral(".*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks |
                                                                 QDir::Hidden,
                             QDir::Name);
}

// A folder's files and subfolders, then the folder; a symbolic link inside is removed as a link.
void removeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) return;
    QDir(path).removeRecursively();
}

} // namespace

QString updateExecutableName(bool brandWords, bool brandB, const QString& prefix) {
    // Each deliverable replaces itself: the earlier build is installed under its revision.
    if (brandWords && brandB) return isEarlierBuild() ? QStringLiteral("lumenfront-r11572") : QStringLiteral("lumenfront");
    if (brandWords) return QStringLiteral("dariveriraredid");
    return prefix + QStringLiteral("rmt");
}

QString chooseUpdateTempDir(const QString& appDir) {
    const QFileInfoList folders = numberedFolders(appDir, QStringLiteral("temp_atu"));
    int next = 1;
    if (!folders.isEmpty()) next = folders.last().suffix().toInt() + 1;
    return appDir + QStringLiteral("/temp_atu.%1").arg(next, 3, 10, QLatin1Char('0'));
}

QString rotateBackupFolders(const QString& appDir) {
    auto path = [&](int n) { return appDir + QStringLiteral("/bkp_remote.%1").arg(n, 3, 10, QLatin1Char('0')); };
    for (int n = 1; n <= 3; ++n)
        if (!QFileInfo::exists(path(n))) return path(n);
    removeFolder(path(1));
    QDir().rename(path(2), path(1));
    QDir().rename(path(3), path(2));
    return path(3);
}

void cleanUpAfterUpdate(const QString& appDir, const QString& exeName, const QString& prefix) {
    if (appDir.isEmpty()) return;
    for (const QFileInfo& folder : numberedFolders(appDir, QStringLiteral("temp_atu")))
        removeFolder(folder.absoluteFilePath());
    QDir dir(appDir);
    // The moved-away program is named after the executable; earlier builds named it by the prefix.
    for (const QString& name : {exeName + QStringLiteral(".bkp"), prefix + QStringLiteral("rmt.exe.bkp"),
                                QStringLiteral("zv8updx.bat")}) {
        const QFileInfo info(dir.filePath(name));
        if (info.exists() && !info.isDir()) QFile::remove(info.absoluteFilePath());
    }
}

void cleanUpAfterUpdate() {
    TApplication* app = application();
    if (!app) return;
    const unsigned char flags = app->flagsA();
    const QString prefix = QString::fromStdString(app->brandPrefix());
    cleanUpAfterUpdate(QCoreApplication::applicationDirPath(),
                       updateExecutableName(flags & TApplication::FlagBrandWords, flags & TApplication::FlagBrandB,
                                            prefix),
                       prefix);
}

QString selfUpdateStatusText(int status, const QString& failedFile, const QString& programFolder) {
    const QString notify = QString::fromUtf8(kNotify);
    switch (status) {
    case 0: return QStringLiteral("Atualização realizada com sucesso.\n- Reinicie o Velmoran Derazu");
    case 7: return QStringLiteral("Não foi recebido nenhum arquivo a atualizar.\n") + notify;
    case 8:
        return QStringLiteral("Não foi possível atualizar o executável do Velmoran Derazu.") +
               QStringLiteral("\n- Verifique se possui direitos de escrita no diretório (") + programFolder +
               QStringLiteral(") ou se o executável pode ser sobrescrito!") +
               QStringLiteral("\n- Caso o problema persista, Notifique o Administrador do sistema para proceder "
                              "atualização da versão do Velmoran Derazu.");
    case 9: return QStringLiteral("Não foi possível identificar os arquivos no diretório do Velmoran Derazu.\n") + notify;
    case 10:
        return QStringLiteral("Não foi possível atualizar um arquivo do Velmoran Derazu.\n") + QStringLiteral("Arquivo") +
               QStringLiteral(" [") + failedFile + QStringLiteral("]\n") +
               QStringLiteral("- Verifique os atributos do arquivo, e se este arquivo está em uso por outro aplicativo .\n") +
               notify;
    case 11:
        return QStringLiteral("Não foi possível atualizar o atributo de execução do Velmoran Derazu.\n") + notify;
    default: return QStringLiteral("Não foi possivel atualizar automaticamente o Derazu.\n") + notify;
    }
}
