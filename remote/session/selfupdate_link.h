#pragma once
// The self-update run: a separate connection of kind 11 to the session's server (same address,
// port and TLS), driven on the GUI thread. The client lists the files of its program folder with
// ZR_RMTUPD_DIRINFO; while that message waits for its answer the server streams the new files
// (ZR_RMTUPD_CREATEFILE / WRITEFILE / CLOSEFILE) into a fresh "temp_atu.NNN" folder. The program
// folder is then backed up into the next "bkp_remote.NNN" folder, the running program is moved to
// "<name>.bkp" (Linux lets a running program be moved) and the new files are copied in.
//
// Only the program's own files take part: the program and the files beside it that are no program
// (other programs sharing its folder are left alone). A program folder the user cannot write
// (an installed copy) ends the run at once with the status of a program that cannot be moved.
//
// Safety: a server file name is only ever a name inside the temporary folder (no separator, "..",
// absolute path or drive); the current folder is never changed. A set with fewer closed files than
// announced installs nothing. Any failure after the program was moved puts the program and every
// file already replaced back from the backup.
#include "remote/session/connection_socket.h"

#include <QFile>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;
class TApplication;

class TConnectionUpdate : public TConnectionSocket {
public:
    // `targetDir`: the folder receiving the files (created with the first file).
    explicit TConnectionUpdate(const QString& targetDir);
    ~TConnectionUpdate() override;

    void setProgress(QProgressDialog* progress);
    // The number of files the server announced with its first file (0 until then).
    int announcedFiles() const { return m_announced; }
    // Files created and closed completely.
    int closedFiles() const { return m_closed; }
    bool fileOpen() const { return m_file.isOpen(); }
    // A name was refused or a file could not be created or written.
    bool failed() const { return m_failed; }

    bool receiveMessage(TReceiveMessage* message) override;

private:
    void closeFile();
    // The answer goes out now: nothing else of this connection would send it.
    void complete(TReceiveMessage* message);

    QString m_targetDir;
    QFile m_file;
    uint64_t m_fileTime = 0;
    int m_announced = 0;
    int m_closed = 0;
    bool m_failed = false;
    QPointer<QProgressDialog> m_progress;
};

class TUpdateDriver;

// One update run: the folders it uses, the link and the progress window.
class TUpdateContext {
public:
    // `appDir`: the program folder (made absolute). Chooses the temporary folder and rotates the
    // backup folders.
    TUpdateContext(TUpdateDriver* owner, const QString& appDir);
    ~TUpdateContext();

    TUpdateDriver* owner;
    std::unique_ptr<TConnectionUpdate> link;
    QString appDir;
    QString tempDir;
    QString backupDir;
    std::unique_ptr<QProgressDialog> progress;
    QString failedFile;

    bool batchMode() const { return false; }   // no Windows 98 path here
};

class TUpdateDriver {
public:
    // Result codes of run.
    enum : int {
        Updated = 0,
        NoConnection = 1,
        ConnectionError = 2,
        VersionError = 4,
        UpdateRequested = 6,
        NothingReceived = 7,
        ProgramNotMoved = 8,
        NoProgramFiles = 9,
        CopyFailed = 10,
        ModeNotSet = 11,
        Failed = -1,
    };

    // `parent`: the progress window's parent (none when offered by the application); `appDir`:
    // the program folder (empty: the running program's folder).
    explicit TUpdateDriver(QWidget* parent, const QString& appDir = QString());
    ~TUpdateDriver();

    int run();
    const TUpdateContext& context() const { return *m_context; }

private:
    int runSteps();
    int install();
    // Puts back what install replaced: the files from the backup, the program from "<name>.bkp".
    void restore(const QStringList& touched, const QString& exePath, const QString& bkpPath);

    QWidget* m_parent;
    std::unique_ptr<TUpdateContext> m_context;
};

// Makes the application's self-update offer run a TUpdateDriver on `appDir` (empty: the running
// program's folder).
void installSelfUpdateRunner(TApplication& app, const QString& appDir = QString());
