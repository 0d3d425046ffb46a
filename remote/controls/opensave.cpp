#include "remote/controls/opensave.h"

#include "lib_base/diskman.h"
#include "lib_base/fileinfo.h"
#include "lib_base/qtext.h"
#include "platform/workstation.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/controls/sbutton.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/waitdialogs.h"
#include <QDialog>
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int BytesRole = Qt::UserRole + 1;
const char* const Overflow = "#OVERFLOW#";

QPixmap maskedImage(const QString& name, bool themed) {
    QPixmap pixmap;
    TImageRepository* images = imageRepository();
    if (!images) return pixmap;
    if (!(themed ? images->loadThemedPixmap(&pixmap, name) : images->loadBuiltinPixmap(&pixmap, name))) return QPixmap();
    if (!pixmap.isNull() && !pixmap.hasAlphaChannel()) pixmap.setMask(pixmap.createHeuristicMask());
    return pixmap;
}

QString css(const char* key) {
    TImageRepository* images = imageRepository();
    return images ? images->cssDictionaryValue(QString::fromLatin1(key)) : QString();
}

QString withSeparator(const QString& path) { return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\'); }
QByteArray withSeparator(const QByteArray& path) { return path.endsWith('\\') ? path : path + '\\'; }

// Splits at '|' keeping empty parts.
QList<QByteArray> parts(const QByteArray& text) { return text.split('|'); }

// The 8-bit text of a message field.
QByteArray bytesOf(const tString& text) { return QByteArray(text.c_str(), static_cast<int>(text.Length())); }

} // namespace

// ---- tree items ----

TListViewItemPrivate::TListViewItemPrivate(const QString& label, const QByteArray& path) {
    setText(0, label);
    setText(1, TRemoteOpenSave::decodeName(path));
    setData(1, BytesRole, path);
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

QByteArray TListViewItemPrivate::pathBytes() const { return data(1, BytesRole).toByteArray(); }

TListViewPrivate::TListViewPrivate(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("TListViewPrivate"));
    setColumnCount(2);
    setHeaderLabels({trText("Diretórios"), QString()});
    setColumnHidden(1, true);
}

void TListViewPrivate::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    resizeColumnToContents(currentColumn() < 0 ? 0 : currentColumn());
}

// ---- the dialog ----

TRemoteOpenSave::TRemoteOpenSave(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint)) {
    setObjectName(QStringLiteral("TRemoteOpenSave"));
    setBounds(0, 0, 443, 319, false);
    resize(443, 319);
    setWindowTitle(trText("Abrir arquivo"));
    QApplication::restoreOverrideCursor();
    m_busyTimer = new QTimer(this);
    m_busyTimer->setSingleShot(true);
    connect(m_busyTimer, &QTimer::timeout, this, &TRemoteOpenSave::exec_disableDialog);
}

TRemoteOpenSave::~TRemoteOpenSave() {
    if (m_busy) QApplication::restoreOverrideCursor();
}

QString TRemoteOpenSave::decodeName(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return toQString(bytes.constData(), static_cast<int>(bytes.size()));
}

void TRemoteOpenSave::configure(const QString& title, const QByteArray& masks, int defaultMask,
                                const QByteArray& initialFolder, bool openMode, int options, const QByteArray& roots) {
    if (!title.isEmpty()) setWindowTitle(title);
    m_masksText = masks;
    m_defaultMask = defaultMask;
    m_openMode = openMode;
    m_options = options;
    m_rootsText = roots;
    m_mode = (options & FolderMode) ? 0 : 1;
    m_initialFolder = initialFolder;
    if (!openMode && m_initialFolder.isEmpty()) m_initialFolder = "SERVIDOR\\";
    buildLayout();
    fill();
}

void TRemoteOpenSave::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    m_nameLabel = new QLabel(trText("Nome do arquivo:"), this);
    layout->addWidget(m_nameLabel);

    auto* nameRow = new QHBoxLayout;
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setMaxLength(260);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &TRemoteOpenSave::exec_returnPressed);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &TRemoteOpenSave::exec_textchanged);
    nameRow->addWidget(m_nameEdit);
    auto button = [this, nameRow](const char* image, const char* tip) {
        auto* b = new QToolButton(this);
        b->setToolTip(trText(tip).remove(QLatin1Char('&')));
        const QPixmap pixmap = maskedImage(QString::fromLatin1(image), true);
        if (!pixmap.isNull()) {
            b->setIcon(QIcon(pixmap));
            b->setIconSize(pixmap.size());
        }
        QPalette p = b->palette();
        p.setColor(QPalette::Button, Qt::white);
        b->setPalette(p);
        nameRow->addWidget(b);
        return b;
    };
    m_up = button("cgetfile_10.bmp", "Recua um nível");
    m_home = button("cgetfile_8.bmp", "Recuar tudo");
    m_refresh = button("cgetfile_9.bmp", "Atualizar dados");
    connect(m_up, &QToolButton::clicked, this, &TRemoteOpenSave::exec_recua_um_nivel_clicked);
    connect(m_home, &QToolButton::clicked, this, &TRemoteOpenSave::exec_recua_todos_clicked);
    connect(m_refresh, &QToolButton::clicked, this, &TRemoteOpenSave::exec_refresh_clicked);
    layout->addLayout(nameRow);

    auto* splitter = new QSplitter(this);
    m_tree = new TListViewPrivate(splitter);
    m_files = new QListWidget(splitter);
    m_files->setObjectName(QStringLiteral("TListBox"));
    m_files->setMinimumWidth(200);
    m_files->setSortingEnabled(true);
    if (m_options & ExtendedSelection) m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (m_options & FolderMode) m_files->hide();
    splitter->addWidget(m_tree);
    splitter->addWidget(m_files);
    layout->addWidget(splitter, 1);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &TRemoteOpenSave::exec_expanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &TRemoteOpenSave::exec_collapsed);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            qOverload<QTreeWidgetItem*, QTreeWidgetItem*>(&TRemoteOpenSave::exec_clicked));
    connect(m_tree, &QTreeWidget::itemClicked, this, qOverload<QTreeWidgetItem*>(&TRemoteOpenSave::exec_clicked));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TRemoteOpenSave::exec_dir_selected);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &TRemoteOpenSave::exec_file_selected);
    connect(m_files, &QListWidget::currentItemChanged, this, &TRemoteOpenSave::exec_file_changed);
    if (m_options & FixedFolder) setNavigationEnabled(false);

    m_maskLabel = new QLabel(trText("Listar apenas os arquivos do tipo:"), this);
    layout->addWidget(m_maskLabel);
    auto* maskRow = new QHBoxLayout;
    m_masks = new QComboBox(this);
    m_masks->setMaximumWidth(240);
    connect(m_masks, &QComboBox::activated, this, &TRemoteOpenSave::exec_changed_mask);
    maskRow->addWidget(m_masks);
    m_ok = new SButton(this);
    m_ok->setType(1, trText(m_openMode ? "Abrir" : "Salvar"));
    m_cancel = new SButton(this);
    m_cancel->setType(2);
    connect(m_ok, &QPushButton::clicked, this, &TRemoteOpenSave::exec_ok_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &TRemoteOpenSave::exec_cancel_clicked);
    maskRow->addWidget(m_ok);
    maskRow->addWidget(m_cancel);
    layout->addLayout(maskRow);
    if (m_mode == 1 && m_openMode) m_ok->setEnabled(false);

    if (currentThemeId() == 1) {
        m_nameEdit->setStyleSheet(css("TGet"));
        m_ok->setStyleSheet(css("SButton"));
        m_cancel->setStyleSheet(css("SButton"));
        m_masks->setStyleSheet(css("TComboBox"));
        m_files->setStyleSheet(css("TListBox"));
        m_tree->setStyleSheet(css("TListViewPrivate"));
    }
    const std::pair<QWidget*, const char*> own[] = {{m_up, "cGetFile_up"},
                                                    {m_home, "cGetFile_home"},
                                                    {m_refresh, "cGetFile_refresh"},
                                                    {m_ok, "cGetFile_ok"},
                                                    {m_cancel, "cGetFile_cancel"}};
    for (const auto& [widget, key] : own)
        if (const QString sheet = css(key); !sheet.isEmpty()) widget->setStyleSheet(sheet);
}

void TRemoteOpenSave::setNavigationEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_home),
                       static_cast<QWidget*>(m_refresh)})
        w->setEnabled(on);
}

void TRemoteOpenSave::fill() {
    if (m_mode == 1 && m_openMode && m_nameEdit->text().isEmpty()) m_ok->setEnabled(false);
    const QList<QByteArray> masks = parts(m_masksText);
    for (int i = 0; i + 1 < masks.size(); i += 2) {
        const QString description = decodeName(masks[i]).trimmed();
        const QString pattern = decodeName(masks[i + 1]).trimmed();
        m_patterns << pattern;
        m_masks->addItem(description);
        if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'))) {
            m_fixedName = pattern;
            m_fixedNameBytes = masks[i + 1].trimmed();
        }
    }
    const int wanted = m_defaultMask - 1;
    m_masks->setCurrentIndex(wanted >= 0 && wanted < m_masks->count() ? wanted : 0);
    addServerRoots();
    addLocalDrives();
    navigateTo(decodeName(m_initialFolder));
}

void TRemoteOpenSave::addServerRoots() {
    const QList<QByteArray> roots = parts(m_rootsText);
    if (roots.isEmpty() || roots.first().isEmpty()) return;
    const QIcon icon(maskedImage(QStringLiteral("folder_server.bmp"), false));
    for (const QByteArray& r : roots) {
        const QString name = decodeName(r);
        auto* item = new TListViewItemPrivate(QStringLiteral(" [") + name + QStringLiteral("]"), r + '\\');
        item->setIcon(0, icon);
        m_tree->addTopLevelItem(item);
        m_roots << name;
    }
}

void TRemoteOpenSave::addLocalDrives() {
    for (const platform::DriveEntry& d : platform::logicalDrives()) {
        if (d.root.size() < 3) continue;
        const QString root = QString::fromLatin1(d.root.c_str());
        const QString letter = root.left(1);
        QString label, image;
        switch (d.type) {
        case 2:
            if (!(m_options & RemovableDrives)) continue;
            label = root;
            image = QStringLiteral("floppy.bmp");
            break;
        case 4:
            if (!(m_options & NetworkDrives)) continue;
            label = letter + QStringLiteral(": [") + decodeName(QByteArray::fromStdString(d.remoteName)) + QStringLiteral("]");
            image = QStringLiteral("nethd.bmp");
            break;
        case 3:
        case 5:
        case 6:
            if (!(m_options & FixedDrives)) continue;
            label = letter + QStringLiteral(": ");
            if (!d.label.empty())
                label += QStringLiteral("[") + decodeName(QByteArray::fromStdString(d.label)) + QStringLiteral("] ");
            image = d.type == 5 ? QStringLiteral("cdrom.bmp") : QStringLiteral("hd.bmp");
            break;
        default:
            continue;
        }
        auto* item = new TListViewItemPrivate(label, QByteArray::fromStdString(d.root));
        item->setIcon(0, QIcon(maskedImage(image, false)));
        m_tree->addTopLevelItem(item);
    }
}

bool TRemoteOpenSave::splitServerPath(const QString& path, QString& root, QString& rest) const {
    static const QRegularExpression drive(QStringLiteral("^([a-zA-Z]):"));
    if (drive.match(path).hasMatch()) return false;
    const int cut = path.indexOf(QLatin1Char('\\'));
    root = cut < 0 ? path : path.left(cut);
    if (!m_roots.contains(root)) return false;
    rest = cut < 0 ? QString() : path.mid(cut + 1);
    return true;
}

TListViewItemPrivate* TRemoteOpenSave::findItem(const QString& path) const {
    // The whole path, without regard to case: a path that merely contains it ("xa\" for "a\") is
    // another folder.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->text(1).compare(path, Qt::CaseInsensitive) == 0) return static_cast<TListViewItemPrivate*>(*it);
    return nullptr;
}

void TRemoteOpenSave::addFolderChild(TListViewItemPrivate* parent, const QString& label, const QByteArray& name) {
    auto* child = new TListViewItemPrivate(label, parent->pathBytes() + name + '\\');
    child->setIcon(0, QIcon(maskedImage(QStringLiteral("folder_close.bmp"), false)));
    child->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    parent->addChild(child);
}

void TRemoteOpenSave::exec_expanded(QTreeWidgetItem* treeItem) {
    auto* item = static_cast<TListViewItemPrivate*>(treeItem);
    if (!item || item->childCount() > 0) return;
    QString root, rest;
    if (splitServerPath(item->path(), root, rest)) {
        m_awaiting = item;
        const QByteArray r = fromQString(root).c_str(), f = fromQString(rest).c_str();
        emit getserverdir(r.constData(), f.constData());
        return;
    }
    tDiskManLocal disk;
    tFileList list;
    const QByteArray pattern = item->pathBytes() + "*.*";
    disk.Directory(pattern.constData(), "D", list, false);
    for (int i = 0; i < list.Count(); ++i) {
        const tFileInfo* info = list[i];
        if (!(info->attributes & fattr::D)) continue;
        const QByteArray name = bytesOf(info->name);
        if (name == "." || name == "..") continue;
        addFolderChild(item, decodeName(name), name);
    }
    if (item->childCount() > 0) item->setExpanded(true);
    m_tree->resizeColumnToContents(0);
}

void TRemoteOpenSave::exec_collapsed(QTreeWidgetItem*) { m_tree->resizeColumnToContents(0); }

void TRemoteOpenSave::exec_clicked(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!m_tree->isEnabled() || !current) return;
    m_previous = previous;
    // The click that made the change comes next: one click is handled once.
    m_skipClick = QApplication::mouseButtons() != Qt::NoButton;
    makeCurrent(current);
}

void TRemoteOpenSave::exec_clicked(QTreeWidgetItem* item) {
    if (m_skipClick) {
        m_skipClick = false;
        return;
    }
    if (!m_tree->isEnabled() || !item) return;
    makeCurrent(item);
}

void TRemoteOpenSave::makeCurrent(QTreeWidgetItem* treeItem) {
    auto* item = static_cast<TListViewItemPrivate*>(treeItem);
    m_currentFolder = item->path();
    m_currentFolderBytes = item->pathBytes();
    QString shown = withSeparator(m_currentFolder);
    QByteArray bytes = withSeparator(m_currentFolderBytes);
    if (!m_fixedName.isEmpty()) {
        shown += m_fixedName;
        bytes += m_fixedNameBytes;
    }
    setNameEdit(shown, bytes);
    loadFiles(item);
}

QString TRemoteOpenSave::currentPattern() const {
    if (m_patterns.isEmpty()) return QStringLiteral("*.*");
    const int i = m_masks->currentIndex();
    return i >= 0 && i < m_patterns.size() ? m_patterns[i] : m_patterns.first();
}

void TRemoteOpenSave::loadFiles(TListViewItemPrivate* item) {
    if (m_mode == 1 && m_openMode) m_ok->setEnabled(false);
    m_files->clear();
    if (!item) return;
    const QString pattern = currentPattern();
    QString root, rest;
    if (splitServerPath(item->path(), root, rest)) {
        ++m_pending;
        if (!m_busy && !m_busyTimer->isActive()) m_busyTimer->start(BusyDelayMs);
        const QByteArray r = fromQString(root).c_str(), f = fromQString(rest + pattern).c_str();
        emit getserverfiles(r.constData(), f.constData());
        return;
    }
    listLocalFiles(item, pattern);
}

void TRemoteOpenSave::listLocalFiles(TListViewItemPrivate* item, const QString& pattern) {
    tDiskManLocal disk;
    tFileList list;
    const QByteArray mask = item->pathBytes() + QByteArray(fromQString(pattern).c_str());
    disk.Directory(mask.constData(), "", list, false);
    const bool large = list.Count() > LargeFolder;
    if (large) {
        ++m_largeFills;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_files->setUpdatesEnabled(false);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const QByteArray name = bytesOf(list[i]->name);
        auto* entry = new QListWidgetItem(decodeName(name));
        entry->setData(BytesRole, name);
        m_files->addItem(entry);
    }
    if (large) {
        m_files->setUpdatesEnabled(true);
        m_files->repaint();
        QApplication::restoreOverrideCursor();
    }
}

QByteArray TRemoteOpenSave::nameBytes(const QListWidgetItem* item) {
    if (!item) return QByteArray();
    const QVariant bytes = item->data(BytesRole);
    return bytes.isValid() ? bytes.toByteArray() : QByteArray(fromQString(item->text()).c_str());
}

void TRemoteOpenSave::exec_disableDialog() {
    m_busy = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TRemoteOpenSave::answerArrived() {
    if (m_pending > 0) --m_pending;
    if (!m_busy && !m_busyTimer->isActive()) {
        if (m_pending > 0) m_busyTimer->start(BusyDelayMs);
    } else if (m_pending == 0) {
        m_busyTimer->stop();
        if (m_busy) {
            m_busy = false;
            QApplication::restoreOverrideCursor();
        }
        setEnabled(true);
        if (m_options & FixedFolder) setNavigationEnabled(false);
    }
}

void TRemoteOpenSave::serverFolders(const QByteArray& answer) {
    TListViewItemPrivate* item = m_awaiting;
    if (answer.isEmpty() || !item) return;
    QList<QByteArray> names = parts(answer);
    const bool overflow = !names.isEmpty() && names.last() == Overflow;
    if (overflow) names.removeLast();
    for (const QByteArray& name : names)
        addFolderChild(item, decodeName(name), name);
    if (item->childCount() > 0) item->setExpanded(true);
    if (m_depth > 0) {
        --m_depth;
        navigateTo(decodeName(m_initialFolder));
    }
    if (overflow)
        warn(trText("Limite de pastas alcançado!"),
             trText("O limite de subpastas foi alcançado para essa pasta!\nListando somente %1 subpastas.")
                 .arg(names.size()));
}

void TRemoteOpenSave::serverFiles(const QByteArray& answer) {
    m_files->clear();
    QList<QByteArray> names = parts(answer);
    const bool overflow = !names.isEmpty() && names.last() == Overflow;
    if (overflow) names.removeLast();
    // An empty answer is an empty folder, not one nameless file.
    if (names.size() == 1 && names.first().isEmpty()) names.clear();
    for (const QByteArray& name : names) {
        auto* entry = new QListWidgetItem(decodeName(name));
        entry->setData(BytesRole, name);
        m_files->addItem(entry);
    }
    m_files->repaint();
    answerArrived();
    if (overflow)
        warn(trText("Limite de arquivos alcançado!"),
             trText("O limite de arquivos foi alcançado para essa pasta!\nListando somente %1 arquivos.")
                 .arg(names.size()));
}

void TRemoteOpenSave::warn(const QString& title, const QString& text) {
    auto* box = new TMessageBox(text, title, TMessageBox::Warning, TMessageBox::Ok, TMessageBox::NoButton, this);
    box->setCentered(true);
    box->showDialog();
}

void TRemoteOpenSave::navigateTo(const QString& path) {
    QStringList components = path.split(QLatin1Char('\\'));
    if (components.size() > 1 && components.last().isEmpty()) components.removeLast();
    if (m_depth == -1) m_depth = static_cast<int>(components.size()) - 1;
    QString cumulative;
    for (int i = 0; i < components.size(); ++i) {
        cumulative += components[i] + QLatin1Char('\\');
        TListViewItemPrivate* item = findItem(cumulative);
        if (!item) continue;
        if (item->childCount() == 0) exec_expanded(item);
        else item->setExpanded(true);
        m_tree->resizeColumnToContents(0);
        if (i == components.size() - 1) {
            m_tree->setCurrentItem(item);
            if (m_options & FixedFolder) {
                makeCurrent(item);
            }
        }
    }
}

void TRemoteOpenSave::exec_returnPressed() { navigateTo(m_nameEdit->text()); }

void TRemoteOpenSave::exec_recua_um_nivel_clicked() {
    QTreeWidgetItem* current = m_tree->currentItem();
    QTreeWidgetItem* target = current ? current->parent() : m_tree->topLevelItem(0);
    if (!target) return;
    m_tree->setCurrentItem(target);
    if (m_options & FixedFolder) makeCurrent(target);
}

void TRemoteOpenSave::exec_recua_todos_clicked() {
    QTreeWidgetItem* current = m_tree->currentItem();
    QTreeWidgetItem* target = current ? current : m_tree->topLevelItem(0);
    if (current && !current->parent()) return;
    while (target && target->parent()) target = target->parent();
    if (!target) return;
    m_tree->setCurrentItem(target);
    if (m_options & FixedFolder) makeCurrent(target);
}

void TRemoteOpenSave::exec_refresh_clicked() {
    const int kept = m_masks->currentIndex();
    m_awaiting = nullptr;
    m_previous = nullptr;
    m_tree->clear();
    m_files->clear();
    m_masks->clear();
    m_patterns.clear();
    m_roots.clear();
    m_depth = -1;
    const int defaultMask = m_defaultMask;
    m_defaultMask = kept + 1;
    fill();
    m_defaultMask = defaultMask;
}

void TRemoteOpenSave::exec_changed_mask(int) { loadFiles(static_cast<TListViewItemPrivate*>(m_tree->currentItem())); }

void TRemoteOpenSave::exec_textchanged(const QString& text) {
    if (m_mode != 1) return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('\\'))) {
        m_ok->setEnabled(false);
        return;
    }
    const int cut = std::max(trimmed.lastIndexOf(QLatin1Char('\\')), trimmed.lastIndexOf(QLatin1Char(':')));
    if (m_openMode && trimmed.mid(cut + 1).isEmpty()) return;
    m_ok->setEnabled(true);
}

void TRemoteOpenSave::exec_file_changed(QListWidgetItem* item) {
    m_ok->setEnabled(item != nullptr);
    if (!item) return;
    setNameEdit(withSeparator(m_currentFolder) + item->text(), withSeparator(m_currentFolderBytes) + nameBytes(item));
}

void TRemoteOpenSave::setNameEdit(const QString& shown, const QByteArray& bytes) {
    m_editShown = shown;
    m_editBytes = bytes;
    m_nameEdit->setText(shown);
}

QByteArray TRemoteOpenSave::editBytes() const {
    // The text as the dialog wrote it keeps the names' own bytes; an edited one is 8-bit text.
    const QString text = m_nameEdit->text();
    return text == m_editShown ? m_editBytes : QByteArray(fromQString(text).c_str());
}

void TRemoteOpenSave::exec_file_selected(QListWidgetItem* item) {
    auto* folder = static_cast<TListViewItemPrivate*>(m_tree->currentItem());
    if (!item || !folder) return;
    finish(withSeparator(folder->pathBytes()) + nameBytes(item));
}

void TRemoteOpenSave::exec_ok_clicked() {
    auto* folder = static_cast<TListViewItemPrivate*>(m_tree->currentItem());
    const QByteArray d = folder ? withSeparator(folder->pathBytes()) : QByteArray();
    const QString shownFolder = folder ? withSeparator(folder->path()) : QString();
    QListWidgetItem* current = m_files->currentItem();
    QByteArray result;
    if (m_nameEdit->text() != shownFolder + (current ? current->text() : QString())) {
        result = editBytes();
    } else if (!m_fixedName.isEmpty()) {
        result = d + m_fixedNameBytes;
    } else if (m_files->isHidden()) {
        result = editBytes();
    } else {
        QList<QByteArray> chosen;
        for (int i = 0; i < m_files->count(); ++i) {
            QListWidgetItem* entry = m_files->item(i);
            if (entry->isSelected() && !entry->text().isEmpty()) chosen << d + nameBytes(entry);
        }
        result = chosen.isEmpty() ? editBytes() : chosen.join(" | ");
    }
    finish(result);
}

void TRemoteOpenSave::finish(const QByteArray& result) {
    m_result = result;
    m_accepted = true;
    done(1);
}

void TRemoteOpenSave::exec_cancel_clicked() { done(0); }

// ---- the hook ----

TRemoteOpenSaveHook::TRemoteOpenSaveHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TObjectHook(id, parentHook, session), m_requests(this, session) {}

TRemoteOpenSaveHook::~TRemoteOpenSaveHook() {
    // The session goes under an open dialog: its request is let go (by m_requests) and the dialog
    // closed without an answer.
    for (QDialog* box : m_requests.boxes()) {
        disconnect(box, nullptr, this, nullptr);
        box->reject();
    }
}

void TRemoteOpenSaveHook::ExecMessage(TReceiveMessage* message) {
    if (!message || message->code != MESSAGE_ZR_EXECUTEGETFILE::Code) {
        TObjectHook::ExecMessage(message);
        return;
    }
    auto& m = static_cast<MESSAGE_ZR_EXECUTEGETFILE&>(*message);
    m_message = message;
    TApplication* app = application();
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && app) parent = app->mainWindow();
    auto* dialog = new TRemoteOpenSave(parent);
    m_dialog = dialog;
    setWidget(dialog);
    connect(dialog, &TRemoteOpenSave::getserverdir, this, &TRemoteOpenSaveHook::exec_getserverdir);
    connect(dialog, &TRemoteOpenSave::getserverfiles, this, &TRemoteOpenSaveHook::exec_getserverfiles);
    connect(dialog, &TDialog::queryCloseDialog, this, &TRemoteOpenSaveHook::exec_queryCloseDialog);
    // A dialog that goes without closing (its parent window went first) still answers.
    const QDialog* key = dialog;
    connect(dialog, &QObject::destroyed, this, [this, key] { finish(key, false, QByteArray()); });
    dialog->setCentered(true);
    dialog->configure(toQString(m.title), bytesOf(m.mask), m.maskOption, bytesOf(m.initialPath), m.dialogFlag,
                      m.options, bytesOf(m.extraText));
    // Keys typed before the dialog must not act in it; a close made behind it is kept.
    TTerminalMessageHook* session = terminalHook();
    openInsideAnExchange(dialog, session ? session->inputBuffer() : nullptr);
    m_requests.open(message, dialog);
    dialog->showDialog();
}

void TRemoteOpenSaveHook::exec_getserverdir(const char* root, const char* folder) {
    auto* m = new MESSAGE_ZR_REQUESTRMTDIR(objectId());
    m->root = root;
    m->path = folder;
    SendMessage(m);
}

void TRemoteOpenSaveHook::exec_getserverfiles(const char* root, const char* folderAndMask) {
    auto* m = new MESSAGE_ZR_REQUESTRMTFILES(objectId());
    m->root = root;
    m->path = folderAndMask;
    SendMessage(m);
}

bool TRemoteOpenSaveHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (m && m_dialog) {
            if (m->code == MESSAGE_ZR_REQUESTRMTDIR::Code)
                m_dialog->serverFolders(bytesOf(static_cast<MESSAGE_ZR_REQUESTRMTDIR*>(m)->folders));
            else if (m->code == MESSAGE_ZR_REQUESTRMTFILES::Code)
                m_dialog->serverFiles(bytesOf(static_cast<MESSAGE_ZR_REQUESTRMTFILES*>(m)->files));
        }
    }
    return TObjectHook::event(e);
}

void TRemoteOpenSaveHook::exec_queryCloseDialog(int, bool& allow, bool& deleteOnClose) {
    allow = true;
    deleteOnClose = true;
    auto* dialog = qobject_cast<TRemoteOpenSave*>(sender());
    if (!dialog) return;
    finish(dialog, dialog->accepted(), dialog->result());
}

void TRemoteOpenSaveHook::finish(const QDialog* box, bool accepted, const QByteArray& path) {
    TReceiveMessage* message = m_requests.messageOf(box);
    if (!message) return;
    auto* m = static_cast<MESSAGE_ZR_EXECUTEGETFILE*>(message);
    m->chosen = accepted;
    m->path = tString(path.constData());
    if (m_message == message) m_message = nullptr;
    m_requests.close(box);
}

void registerOpenSaveHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEOPENSAVE::Code, hookCreator<TRemoteOpenSaveHook>());
}
