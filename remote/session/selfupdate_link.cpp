#include "remote/session/selfupdate_link.h"

#include "lib_base/appseam.h"
#include "lib_base/datefunc.h"
#include "lib_base/qtext.h"
#include "lib_comm/connerror.h"
#include "remote/app/selfupdate.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace {

// Only a plain name inside the target folder: no separator of either kind, no "." or "..", no
// drive, nothing the file system would read as a path.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;
    return true;
}

void setModificationTime(const QString& path, int64_t seconds) {
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// The copy gets the times of its source.
void copyFileTimes(const QString& from, const QString& to) {
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0) return;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0);
}

// The files of a folder (hidden ones included, symbolic links and folders left out), by name.
QFileInfoList filesOf(const QString& dir) {
    return QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

// The program's own files in its folder: the program itself and the files beside it that are no
// program (its libraries' data, settings, texts). Other programs that share the folder (the other
// deliverable, everything else of a "bin" folder) are neither listed to the server, backed up
// nor replaced.
QFileInfoList ownFilesOf(const QString& dir, const QString& exeName) {
    QFileInfoList own;
    for (const QFileInfo& f : filesOf(dir))
        if (f.fileName() == exeName || !(f.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
            own << f;
    return own;
}

// The program's file name for the running application's brand and build.
QString programName() {
    TApplication* app = application();
    const unsigned char flags = app ? app->flagsA() : 0;
    return updateExecutableName(flags & TApplication::FlagBrandWords, flags & TApplication::FlagBrandB,
                                app ? QString::fromStdString(app->brandPrefix()) : QString());
}

// Copies a file over `target` through a temporary name beside it, so that a failed copy never
// leaves half a file under the target's name.
bool replaceFile(const QString& source, const QString& target) {
    const QString partial = target + QStringLiteral(".lf-partial");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) return false;
    copyFileTimes(source, partial);
    if (QFileInfo(target).isDir()) {
        QFile::remove(partial);
        return false;
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

void advance(QProgressDialog* progress) {
    if (progress) progress->setValue(progress->value() + 1);
}

// A step of the run: the window shows it before the work starts.
void showStep(QProgressDialog* progress, const QString& label) {
    advance(progress);
    progress->setLabelText(label);
    QCoreApplication::processEvents();
}

}  // namespace

// ---- the link ----

TConnectionUpdate::TConnectionUpdate(const QString& targetDir) : TConnectionSocket(0, nullptr), m_targetDir(targetDir) {}

TConnectionUpdate::~TConnectionUpdate() {
    if (m_file.isOpen()) closeFile();
}

void TConnectionUpdate::setProgress(QProgressDialog* progress) { m_progress = progress; }

void TConnectionUpdate::closeFile() {
    if (!m_file.isOpen()) return;
    const QString path = m_file.fileName();
    m_file.close();
    setModificationTime(path, fileTimeToTime(m_fileTime));
    advance(m_progress.data());
}

void TConnectionUpdate::complete(TReceiveMessage* message) {
    Answer(message);
    message->clearFlag(TMessage::Pending);
    message->setReleased();
    message->setFlag(TMessage::Done);
}

bool TConnectionUpdate::receiveMessage(TReceiveMessage* message) {
    // the progress window repaints between the messages
    QCoreApplication::processEvents();
    switch (message->code) {
    case ZR_RMTUPD_CREATEFILE | BIT_COMMIT: {
        auto* m = static_cast<MESSAGE_ZR_RMTUPD_CREATEFILE*>(message);
        closeFile();
        m_fileTime = m->modified;
        if (m_announced == 0) {
            m_announced = m->fileCount;
            if (m_progress) m_progress->setMaximum(m_announced + 2);
        }
        const QString name = toQString(m->fileName);
        m->created = false;
        if (!isPlainFileName(name)) {
            m_failed = true;
        } else if (QDir().mkpath(m_targetDir)) {
            if (m_progress) m_progress->setLabelText(QStringLiteral("Recebendo arquivo %1").arg(name));
            m_file.setFileName(m_targetDir + QLatin1Char('/') + name);
            m->created = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            if (!m->created) m_failed = true;
        } else {
            m_failed = true;
        }
        complete(message);
        return false;
    }
    case ZR_RMTUPD_WRITEFILE | BIT_COMMIT: {
        auto* m = static_cast<MESSAGE_ZR_RMTUPD_WRITEFILE*>(message);
        const qint64 size = m->data.size;
        m->written = m_file.isOpen() &&
                     m_file.write(reinterpret_cast<const char*>(m->data.bytes), size) == size;
        if (!m->written) m_failed = true;
        complete(message);
        return false;
    }
    case ZR_RMTUPD_CLOSEFILE | BIT_COMMIT:
        if (m_file.isOpen()) {
            closeFile();
            ++m_closed;
        }
        complete(message);
        return false;
    default:
        // nothing else belongs on this link: answered (when it asks) and left
        complete(message);
        return false;
    }
}

// ---- the run ----

TUpdateContext::TUpdateContext(TUpdateDriver* driver, const QString& dir)
    : owner(driver), appDir(QDir(dir).absolutePath()) {
    tempDir = chooseUpdateTempDir(appDir);
    backupDir = rotateBackupFolders(appDir);
}

TUpdateContext::~TUpdateContext() {
    link.reset();
    progress.reset();
}

TUpdateDriver::TUpdateDriver(QWidget* parent, const QString& appDir)
    : m_parent(parent),
      m_context(std::make_unique<TUpdateContext>(
          this, appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir)) {}

TUpdateDriver::~TUpdateDriver() = default;

int TUpdateDriver::run() {
    try {
        return runSteps();
    } catch (const tConnnErrorException& e) {
        if (e.code() == 3) return VersionError;
        if (e.code() == 14) return UpdateRequested;
        return ConnectionError;
    } catch (...) {
        return Failed;
    }
}

int TUpdateDriver::runSteps() {
    TUpdateContext& c = *m_context;
    TApplication* app = application();
    // A program installed for every user (in /usr/local/bin, say) cannot be replaced by one of
    // them: the update stops before it asks the server for anything, and the log says why.
    if (::access(QFile::encodeName(c.appDir).constData(), W_OK) != 0) {
        const int error = errno;
        writeLogWarning(("self-update: the program folder " + c.appDir.toStdString() +
                         " is not writable by this user (" + std::strerror(error) +
                         "); an installed copy is updated by an administrator with the system's tools")
                            .c_str());
        return ProgramNotMoved;
    }
    const QString exeName = programName();
    c.link = std::make_unique<TConnectionUpdate>(c.tempDir);
    c.link->SetServer(app ? app->server() : QString(), app ? app->port() : 0, app && app->isSecure());
    if (!c.link->Connect(11, nullptr, nullptr)) return NoConnection;

    c.progress = std::make_unique<QProgressDialog>(QStringLiteral("Aguarde! Atualizando..."),
                                                   QStringLiteral("Cancela"), 0, 4, m_parent);
    auto* cancel = new QPushButton(QStringLiteral("Cancela"));
    c.progress->setCancelButton(cancel);
    cancel->hide();
    // it counts from 0 and stays at its maximum when the run gets there
    c.progress->setAutoReset(false);
    c.progress->setAutoClose(false);
    c.progress->setValue(0);
    c.progress->resize(300, 100);
    c.progress->show();
    c.link->setProgress(c.progress.get());

    const QFileInfoList files = ownFilesOf(c.appDir, exeName);
    if (files.isEmpty()) return NoProgramFiles;
    MESSAGE_ZR_RMTUPD_DIRINFO dirInfo(1);
    dirInfo.version = 1;
    for (const QFileInfo& f : files)
        dirInfo.files.Add(fromQString(f.fileName() + QLatin1Char(';') + QString::number(f.size()) + QLatin1Char(';') +
                                      f.lastModified().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    c.link->SendMessage(&dirInfo);

    if (c.link->announcedFiles() == 0) return NothingReceived;
    // A refused name, a file left open or fewer files than announced: the set is not the update
    // the server meant, and none of it is installed.
    if (c.link->failed() || c.link->fileOpen() || c.link->closedFiles() < c.link->announcedFiles()) return Failed;

    showStep(c.progress.get(), QStringLiteral("Efetuando backup dos arquivos"));
    if (!QDir().mkpath(c.backupDir)) return Failed;
    const QFileInfoList current = ownFilesOf(c.appDir, exeName);
    if (current.isEmpty()) return Failed;
    for (const QFileInfo& f : current)
        if (!replaceFile(f.absoluteFilePath(), c.backupDir + QLatin1Char('/') + f.fileName())) return Failed;

    showStep(c.progress.get(), QStringLiteral("Efetuando a atualização"));
    const int result = install();
    if (result != Updated) return result;
    c.progress.reset();
    return Updated;
}

int TUpdateDriver::install() {
    TUpdateContext& c = *m_context;
    const QFileInfoList received = filesOf(c.tempDir);
    if (received.isEmpty()) return Failed;

    const QString exeName = programName();
    const QString exePath = c.appDir + QLatin1Char('/') + exeName;
    const QString bkpPath = exePath + QStringLiteral(".bkp");
    QFile::remove(bkpPath);
    struct stat programStat {};
    const bool programStated = ::stat(QFile::encodeName(exePath).constData(), &programStat) == 0;
    if (!programStated || ::rename(QFile::encodeName(exePath).constData(), QFile::encodeName(bkpPath).constData()) != 0)
        return ProgramNotMoved;

    QStringList touched;   // names in the program folder that the install changed
    bool programReplaced = false;
    const QFileInfoList existing = ownFilesOf(c.appDir, exeName);
    for (const QFileInfo& f : received) {
        const QString name = f.fileName();
        const QString target = c.appDir + QLatin1Char('/') + name;
        // The server's name is kept; a file of the same name in another case is replaced.
        for (const QFileInfo& old : existing) {
            if (old.fileName() != name && old.fileName().compare(name, Qt::CaseInsensitive) == 0) {
                touched << old.fileName();
                QFile::remove(old.absoluteFilePath());
            }
        }
        touched << name;
        if (!replaceFile(f.absoluteFilePath(), target)) {
            c.failedFile = target;
            restore(touched, exePath, bkpPath);
            return CopyFailed;
        }
        if (name == exeName) {
            programReplaced = true;
            const mode_t mode = (programStat.st_mode & 07777) | S_IXUSR;
            if (::chmod(QFile::encodeName(target).constData(), mode) != 0) {
                restore(touched, exePath, bkpPath);
                return ModeNotSet;
            }
        }
    }
    // An update without a new program keeps the one that runs.
    if (!programReplaced && !QFile::copy(bkpPath, exePath)) {
        c.failedFile = exePath;
        restore(touched, exePath, bkpPath);
        return CopyFailed;
    }
    return Updated;
}

void TUpdateDriver::restore(const QStringList& touched, const QString& exePath, const QString& bkpPath) {
    const TUpdateContext& c = *m_context;
    const std::set<QString> names(touched.begin(), touched.end());
    for (const QString& name : names) {
        const QString target = c.appDir + QLatin1Char('/') + name;
        const QString saved = c.backupDir + QLatin1Char('/') + name;
        if (QFileInfo(target).isDir()) continue;
        if (QFileInfo::exists(saved)) replaceFile(saved, target);
        else QFile::remove(target);
    }
    ::rename(QFile::encodeName(bkpPath).constData(), QFile::encodeName(exePath).constData());
}

void installSelfUpdateRunner(TApplication& app, const QString& appDir) {
    app.setSelfUpdateRunner([appDir] {
        TUpdateDriver driver(nullptr, appDir);
        TSelfUpdateResult result;
        result.status = driver.run();
        result.failedFile = driver.context().failedFile;
        result.programFolder = driver.context().appDir;
        return result;
    });
}
