// The open/save dialog over local drives: the drive letters of the drive table listed by option
// bits with their kinds from the real mounts (a tmpfs mounted by the test), folders expanded through
// the disk manager, files listed by mask, names answered with their bytes on disk, and the buttons
// and fields (up one level, back all, refresh, mask change, the name-edit rules, double click, OK
// with an edited name, folder mode, several files, Cancel).
#include "windowstest.h"
#include "tests/support/unavailable.h"

#include "platform/serverpath.h"
#include "remote/app/imagerepository.h"
#include "platform/workstation.h"
#include "remote/controls/opensave.h"
#include "remote/controls/sbutton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A tmpfs mounted on a fresh folder as drive E:, a plain folder as drive F:, and a drive G: whose
// folder does not exist. Unmounted and removed afterwards; the drive table restored.
class LocalDrives : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        m_oldTable = platform::driveTable();
        std::string tmpl = fs::temp_directory_path().string() + "/lf-opensave-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        ASSERT_NE(made, nullptr);
        m_base = made;
        m_mount = m_base + "/e";
        m_plain = m_base + "/f";
        fs::create_directories(m_mount);
        fs::create_directories(m_plain);
        if (::mount("lf-opensave", m_mount.c_str(), "tmpfs", 0, "size=64m") != 0) {
            LF_UNAVAILABLE(std::string("mounting a tmpfs: ") + std::strerror(errno));
        }
        m_mounted = true;
        platform::DriveTable t;
        t.set("e", m_mount);
        t.set("f", m_plain);
        t.set("g", m_base + "/missing");
        platform::setDriveTable(t);
        write("a.txt");
        write("b.TXT");
        write("c.doc");
        write("Relat\xc3\xb3rio.txt");  // UTF-8 on disk
        write("a\xe7\xe3o.txt");         // 8-bit on disk
        write("sub/dentro.txt");
        write("sub/fundo/x.txt");
        write("xsub/outro.txt");
    }
    void TearDown() override {
        platform::setDriveTable(m_oldTable);
        if (m_mounted) ::umount2(m_mount.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!m_base.empty()) fs::remove_all(m_base, ec);
    }
    void write(const std::string& rel) {
        fs::create_directories(fs::path(m_mount + "/" + rel).parent_path());
        std::ofstream(m_mount + "/" + rel) << "x";
    }
    std::unique_ptr<TRemoteOpenSave> open(int options, const QByteArray& initial = "E:\\",
                                          const QByteArray& masks = "Textos|*.txt|Todos|*.*", bool openMode = true) {
        auto d = std::make_unique<TRemoteOpenSave>(nullptr);
        d->configure(QString(), masks, 1, initial, openMode, options, QByteArray());
        return d;
    }

    platform::DriveTable m_oldTable;
    std::string m_base, m_mount, m_plain;
    bool m_mounted = false;
};

QStringList topLabels(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(0);
    return out;
}

QStringList childPaths(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(1);
    out.sort();
    return out;
}

QStringList names(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

TEST_F(LocalDrives, TheDriveTableGivesKindsFromTheMounts) {
    std::map<std::string, platform::DriveEntry> byRoot;
    for (const auto& d : platform::logicalDrives()) byRoot[d.root] = d;
    EXPECT_EQ(byRoot["E:\\"].type, 6);  // the tmpfs: a RAM disk
    EXPECT_EQ(byRoot["G:\\"].type, 1);  // no folder
    EXPECT_TRUE(byRoot["E:\\"].remoteName.empty());
    EXPECT_TRUE(byRoot.count("C:\\"));
}

TEST_F(LocalDrives, DrivesAreListedByTheirOptionBits) {
    struct Case {
        int options;
        QStringList labels;
    };
    const Case cases[] = {
        {TRemoteOpenSave::FixedDrives, {"C: ", "E: ", "F: "}},
        {TRemoteOpenSave::RemovableDrives | TRemoteOpenSave::NetworkDrives, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        auto d = open(c.options, "");
        QStringList labels = topLabels(d->tree());
        // the plain folder's file system may carry a label of its own
        for (QString& l : labels) l = l.left(3);
        EXPECT_EQ(labels, c.labels) << c.options;
    }
    auto d = open(TRemoteOpenSave::FixedDrives, "");
    TListViewItemPrivate* e = d->findItem(QStringLiteral("e:\\"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(0), QStringLiteral("E: "));
    EXPECT_FALSE(e->icon(0).isNull());
    EXPECT_EQ(e->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

// Folders open through the disk manager; the whole path is matched ("E:\sub\" is not "E:\xsub\").
TEST_F(LocalDrives, NavigationOpensFoldersAndListsFilesByMask) {
    auto d = open(TRemoteOpenSave::FixedDrives, "e:\\SUB\\fundo");
    TListViewItemPrivate* e = d->findItem(QStringLiteral("E:\\"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(childPaths(e), (QStringList{"E:\\sub\\", "E:\\xsub\\"}));
    EXPECT_TRUE(e->isExpanded());
    TListViewItemPrivate* fundo = d->findItem(QStringLiteral("E:\\sub\\fundo\\"));
    ASSERT_NE(fundo, nullptr);
    EXPECT_EQ(d->tree()->currentItem(), fundo);
    EXPECT_EQ(names(d->fileList()), QStringList{"x.txt"});
    EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("E:\\sub\\fundo\\"));
    // a folder without subfolders keeps its indicator
    EXPECT_EQ(fundo->childCount(), 0);
    EXPECT_EQ(fundo->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // up one level, then back all
    d->upButton()->click();
    EXPECT_EQ(d->tree()->currentItem()->text(1), QStringLiteral("E:\\sub\\"));
    EXPECT_EQ(names(d->fileList()), QStringList{"dentro.txt"});
    d->homeButton()->click();
    EXPECT_EQ(d->tree()->currentItem(), e);
    // *.txt matches without regard to case, and names are shown decoded
    EXPECT_EQ(names(d->fileList()),
              (QStringList{QString::fromUtf8("Relat\xc3\xb3rio.txt"), "a.txt", QString::fromUtf8("a\xc3\xa7\xc3\xa3o.txt"),
                           "b.TXT"}));
    // the other mask, then refresh keeps it
    d->maskCombo()->setCurrentIndex(1);
    emit d->maskCombo()->activated(1);
    EXPECT_EQ(d->fileList()->count(), 5);
    d->refreshButton()->click();
    EXPECT_EQ(d->maskCombo()->currentIndex(), 1);
    EXPECT_EQ(d->maskCombo()->count(), 2);
    EXPECT_EQ(d->tree()->currentItem()->text(1), QStringLiteral("E:\\sub\\fundo\\"));
}

// A name that is not UTF-8 on disk is answered with its own bytes, so the server finds that file.
TEST_F(LocalDrives, TheAnswerCarriesTheNamesBytesOnDisk) {
    auto d = open(TRemoteOpenSave::FixedDrives | TRemoteOpenSave::ExtendedSelection);
    QListWidget* list = d->fileList();
    const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8("a\xc3\xa7\xc3\xa3o.txt"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found[0]);
    EXPECT_TRUE(d->okButton()->isEnabled());
    d->okButton()->click();
    EXPECT_TRUE(d->accepted());
    EXPECT_EQ(d->result(), QByteArray("E:\\a\xe7\xe3o.txt"));
}

TEST_F(LocalDrives, ButtonsAndFieldsGiveTheirAnswers) {
    // several files, joined in list order
    {
        auto d = open(TRemoteOpenSave::FixedDrives | TRemoteOpenSave::ExtendedSelection);
        QListWidget* list = d->fileList();
        list->setCurrentRow(0);
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        d->okButton()->click();
        // (the UTF-8 name in the code page, as the server names it)
        EXPECT_EQ(d->result(), QByteArray("E:\\Relat\xf3rio.txt | E:\\a.txt | E:\\b.TXT"));
    }
    // double click answers the file at once
    {
        auto d = open(TRemoteOpenSave::FixedDrives);
        QListWidgetItem* b = d->fileList()->findItems("b.TXT", Qt::MatchExactly).value(0);
        ASSERT_NE(b, nullptr);
        emit d->fileList()->itemDoubleClicked(b);
        EXPECT_TRUE(d->accepted());
        EXPECT_EQ(d->result(), QByteArray("E:\\b.TXT"));
    }
    // the name-edit rules, then OK with an edited name
    {
        auto d = open(TRemoteOpenSave::FixedDrives);
        SButton* ok = d->okButton();
        EXPECT_FALSE(ok->isEnabled());  // open mode starts disabled
        struct Step {
            const char* text;
            bool enabled;
        };
        const Step steps[] = {{"E:\\novo.txt", true}, {"  ", false}, {"E:\\pasta\\", false}, {"E:", false},
                              {"E:\\outro.txt", true}, {"E:", true}};
        for (const Step& s : steps) {
            d->nameEdit()->setText(QString::fromLatin1(s.text));
            EXPECT_EQ(ok->isEnabled(), s.enabled) << s.text;
        }
        d->nameEdit()->setText(QStringLiteral("E:\\novo.txt"));
        ok->click();
        EXPECT_EQ(d->result(), QByteArray("E:\\novo.txt"));
    }
    // save mode: the folder shown ends with the separator; a text without a file name is taken
    {
        auto d = open(TRemoteOpenSave::FixedDrives, "E:\\", "Todos|*.*", false);
        EXPECT_FALSE(d->okButton()->isEnabled());
        d->nameEdit()->setText(QStringLiteral("E:"));
        EXPECT_TRUE(d->okButton()->isEnabled());
    }
    // a fixed name
    {
        auto d = open(TRemoteOpenSave::FixedDrives, "E:\\sub", "Config|config.ini", false);
        EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("E:\\sub\\config.ini"));
        d->okButton()->click();
        EXPECT_EQ(d->result(), QByteArray("E:\\sub\\config.ini"));
    }
    // folder mode: no file list, the folder is the answer
    {
        auto d = open(TRemoteOpenSave::FixedDrives | TRemoteOpenSave::FolderMode, "E:\\sub", "", false);
        EXPECT_TRUE(d->fileList()->isHidden());
        d->okButton()->click();
        EXPECT_EQ(d->result(), QByteArray("E:\\sub\\"));
    }
    // Cancel
    {
        auto d = open(TRemoteOpenSave::FixedDrives);
        d->cancelButton()->click();
        EXPECT_FALSE(d->accepted());
        EXPECT_TRUE(d->result().isEmpty());
    }
}

// The buttons' own style-sheet entries apply in every theme; a path typed and entered is opened.
TEST_F(LocalDrives, StyleSheetEntriesAndATypedPath) {
    TImageRepository* images = imageRepository();
    ASSERT_NE(images, nullptr);
    const char* keys[] = {"cGetFile_up", "cGetFile_home", "cGetFile_refresh", "cGetFile_ok", "cGetFile_cancel"};
    for (const char* key : keys)
        images->cssDictionaryAdd(QString::fromLatin1(key), QStringLiteral("color: #123456; /* %1 */").arg(key));
    auto d = open(TRemoteOpenSave::FixedDrives);
    const QWidget* widgets[] = {d->upButton(), d->homeButton(), d->refreshButton(), d->okButton(), d->cancelButton()};
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(widgets[i]->styleSheet(), QStringLiteral("color: #123456; /* %1 */").arg(keys[i])) << keys[i];
    for (const char* key : keys) images->cssDictionaryAdd(QString::fromLatin1(key), QString());

    d->nameEdit()->setText(QStringLiteral("e:\\XSUB"));
    emit d->nameEdit()->returnPressed();
    ASSERT_NE(d->tree()->currentItem(), nullptr);
    EXPECT_EQ(d->tree()->currentItem()->text(1), QStringLiteral("E:\\xsub\\"));
    EXPECT_EQ(names(d->fileList()), QStringList{"outro.txt"});
}

// Runs a command line; its exit code and output.
std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A CD-ROM image mounted as drive F: is listed as a CD-ROM with the fixed drives, and its files are
// read. The image is mounted through FUSE, as a user without loop devices or the kernel's ISO 9660
// driver would mount one.
TEST_F(LocalDrives, AMountedCdRomImageIsListedWithItsFiles) {
    const std::string source = m_base + "/iso", image = m_base + "/disco.iso", point = m_base + "/cd";
    fs::create_directories(source + "/docs");
    std::ofstream(source + "/leiame.txt") << "x";
    fs::create_directories(point);
    const auto made = run("timeout 30 genisoimage -quiet -V LFDISCO -o '" + image + "' '" + source + "' 2>&1");
    ASSERT_EQ(made.first, 0) << "genisoimage: " << made.second;
    const auto mounted = run("timeout 30 fuseiso '" + image + "' '" + point + "' 2>&1");
    if (mounted.first != 0) LF_UNAVAILABLE("fuseiso cannot mount the image: " + mounted.second);
    platform::DriveTable t = platform::driveTable();
    t.set("f", point);
    platform::setDriveTable(t);
    auto d = open(TRemoteOpenSave::FixedDrives, "F:\\", "Todos|*.*");
    TListViewItemPrivate* cd = d->findItem(QStringLiteral("F:\\"));
    std::map<std::string, int> kinds;
    for (const auto& e : platform::logicalDrives()) kinds[e.root] = e.type;
    run("timeout 30 fusermount -u '" + point + "'");
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(kinds["F:\\"], 5);
    EXPECT_TRUE(cd->text(0).startsWith(QStringLiteral("F: ")));
    // plain ISO 9660 names come in upper case, extended ones as written: compare without case
    EXPECT_EQ(childPaths(cd).join(QLatin1Char('|')).toLower(), QStringLiteral("f:\\docs\\"));
    EXPECT_EQ(d->fileList()->count(), 1);
}

// A folder of more than 5000 files fills under the wait cursor, which goes again afterwards.
TEST_F(LocalDrives, ALargeFolderFillsUnderTheWaitCursor) {
    fs::create_directories(m_mount + "/grande");
    for (int i = 0; i <= TRemoteOpenSave::LargeFolder; ++i) std::ofstream(m_mount + "/grande/f" + std::to_string(i) + ".txt");
    auto d = open(TRemoteOpenSave::FixedDrives, "E:\\grande");
    EXPECT_EQ(d->fileList()->count(), TRemoteOpenSave::LargeFolder + 1);
    EXPECT_EQ(d->largeFills(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
