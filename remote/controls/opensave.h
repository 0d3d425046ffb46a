#pragma once
// The open/save dialog the server asks for with ZR_EXECUTEGETFILE: one folder tree of the server's
// folders (asked for on demand with ZR_REQUESTRMTDIR / ZR_REQUESTRMTFILES) and the local drives, the
// files of the current folder filtered by a mask, and the chosen path, paths or folder as answer.
// TRemoteOpenSaveHook (ZR_CREATEOPENSAVE) outlives its dialogs: each request opens a new one, and
// the request is answered only when that dialog closes.
//
// Paths are kept in Windows form ("C:\dir\", "root\dir\"), shown decoded and kept beside as the
// bytes they are on disk or on the server, so that the answer names the very file listed.
#include "remote/hooks/objecthook.h"
#include "remote/windows/modalrequests.h"
#include "remote/windows/tdialog.h"

#include <QByteArray>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class SButton;
class TReceiveMessage;

class TListViewItemPrivate : public QTreeWidgetItem {
public:
    // Column 0 the label, column 1 (hidden) the path shown; the path's bytes beside it.
    TListViewItemPrivate(const QString& label, const QByteArray& path);
    QByteArray pathBytes() const;
    QString path() const { return text(1); }
};

class TListViewPrivate : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListViewPrivate(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class TRemoteOpenSave : public TDialog {
    Q_OBJECT
public:
    // The option bits of ZR_EXECUTEGETFILE.
    enum : int {
        ExtendedSelection = 0x02,
        FixedFolder = 0x04,
        RemovableDrives = 0x08,
        FixedDrives = 0x10,
        NetworkDrives = 0x20,
        FolderMode = 0x80,
    };
    // A local listing above this many files shows the wait cursor while it fills.
    static constexpr int LargeFolder = 5000;
    // A file-list request unanswered this long disables the dialog.
    static constexpr int BusyDelayMs = 100;

    explicit TRemoteOpenSave(QWidget* parent);
    ~TRemoteOpenSave() override;

    // Takes the request's texts and options, builds the layout, fills and navigates.
    void configure(const QString& title, const QByteArray& masks, int defaultMask, const QByteArray& initialFolder,
                   bool openMode, int options, const QByteArray& roots);

    // The server's answers.
    void serverFolders(const QByteArray& answer);
    void serverFiles(const QByteArray& answer);

    bool accepted() const { return m_accepted; }
    // The answer's path bytes.
    const QByteArray& result() const { return m_result; }
    bool isBusy() const { return m_busy; }
    int pending() const { return m_pending; }
    QTimer* busyTimer() const { return m_busyTimer; }
    int remainingDepth() const { return m_depth; }
    // How many local listings filled under the wait cursor.
    int largeFills() const { return m_largeFills; }
    const QString& fixedFileName() const { return m_fixedName; }
    const QStringList& maskPatterns() const { return m_patterns; }
    const QStringList& serverRoots() const { return m_roots; }

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* maskLabel() const { return m_maskLabel; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* homeButton() const { return m_home; }
    QToolButton* refreshButton() const { return m_refresh; }
    QComboBox* maskCombo() const { return m_masks; }
    TListViewPrivate* tree() const { return m_tree; }
    QListWidget* fileList() const { return m_files; }
    SButton* okButton() const { return m_ok; }
    SButton* cancelButton() const { return m_cancel; }
    // The tree item whose path is `path` (whole path, case ignored); null when none.
    TListViewItemPrivate* findItem(const QString& path) const;
    // The bytes of a name as listed (for the answer), kept on each file item.
    static QByteArray nameBytes(const QListWidgetItem* item);
    // Names the disk and the server give: UTF-8 when valid, else 8-bit text.
    static QString decodeName(const QByteArray& bytes);

    // Moves through the tree along a path (the initial folder, a path typed in the name edit).
    void navigateTo(const QString& path);

signals:
    void getserverdir(const char* root, const char* folder);
    void getserverfiles(const char* root, const char* folderAndMask);

public slots:
    void exec_expanded(QTreeWidgetItem* item);
    void exec_collapsed(QTreeWidgetItem* item);
    void exec_clicked(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void exec_clicked(QTreeWidgetItem* item);
    void exec_dir_selected(QTreeWidgetItem*) {}
    void exec_file_selected(QListWidgetItem* item);
    void exec_file_changed(QListWidgetItem* item);
    void exec_returnPressed();
    void exec_recua_um_nivel_clicked();
    void exec_recua_todos_clicked();
    void exec_refresh_clicked();
    void exec_ok_clicked();
    void exec_cancel_clicked();
    void exec_changed_mask(int index);
    void exec_textchanged(const QString& text);
    void exec_disableDialog();

private:
    void buildLayout();
    void fill();
    void addServerRoots();
    void addLocalDrives();
    void loadFiles(TListViewItemPrivate* item);
    void listLocalFiles(TListViewItemPrivate* item, const QString& pattern);
    void answerArrived();
    void setNavigationEnabled(bool on);
    void makeCurrent(QTreeWidgetItem* item);
    // The root and the folder after it of a server path; false for a local path.
    bool splitServerPath(const QString& path, QString& root, QString& rest) const;
    void addFolderChild(TListViewItemPrivate* parent, const QString& label, const QByteArray& name);
    void setNameEdit(const QString& shown, const QByteArray& bytes);
    QByteArray editBytes() const;
    QString currentPattern() const;
    void warn(const QString& title, const QString& text);
    void finish(const QByteArray& result);

    QString m_currentFolder;
    QByteArray m_currentFolderBytes;
    bool m_openMode = true;
    bool m_accepted = false;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_home = nullptr;
    QToolButton* m_refresh = nullptr;
    QLabel* m_maskLabel = nullptr;
    QComboBox* m_masks = nullptr;
    TListViewPrivate* m_tree = nullptr;
    QListWidget* m_files = nullptr;
    SButton* m_ok = nullptr;
    SButton* m_cancel = nullptr;
    QByteArray m_result;
    TListViewItemPrivate* m_awaiting = nullptr;
    QStringList m_patterns;
    QStringList m_roots;
    QByteArray m_rootsText;
    QByteArray m_masksText;
    int m_defaultMask = 0;
    int m_options = 0;
    int m_mode = 1;
    QString m_fixedName;
    QByteArray m_fixedNameBytes;
    QByteArray m_initialFolder;
    int m_depth = -1;
    QTreeWidgetItem* m_previous = nullptr;
    bool m_skipClick = false;
    bool m_busy = false;
    QTimer* m_busyTimer = nullptr;
    int m_pending = 0;
    int m_largeFills = 0;
    // What the name edit was last given, as shown and as bytes.
    QString m_editShown;
    QByteArray m_editBytes;
};

class TRemoteOpenSaveHook : public TObjectHook {
    Q_OBJECT
public:
    TRemoteOpenSaveHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TRemoteOpenSaveHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    bool event(QEvent* e) override;
    QWidget* widget() const override { return m_dialog.data(); }
    QObject* object() const override { return m_dialog.data(); }
    void connectSignals() override {}
    TRemoteOpenSave* dialog() const { return m_dialog.data(); }

public slots:
    void exec_getserverdir(const char* root, const char* folder);
    void exec_getserverfiles(const char* root, const char* folderAndMask);
    void exec_queryCloseDialog(int result, bool& allow, bool& deleteOnClose);

private:
    void finish(const QDialog* box, bool accepted, const QByteArray& path);

    QPointer<TRemoteOpenSave> m_dialog;
    TReceiveMessage* m_message = nullptr;
    TModalRequests m_requests;
};

// Enters the open/save hook (ZR_CREATEOPENSAVE) in the component factory's table.
void registerOpenSaveHooks();
