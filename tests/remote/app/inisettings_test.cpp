// The INI text format, the client INI with its per-user copy, and the settings checksum.
#include "apptest.h"

#include "remote/app/inisettings.h"
#include "tests/support/unavailable.h"

#include "lib_base/bounds.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray parsedText(const char* content) {
    IniTextFile ini(QString(), false);
    ini.parse(content);
    return ini.text();
}

TEST(IniTextFileTest, ReadingRules) {
    IniTextFile ini(QString(), true);
    ini.parse("ignored=before\r\n"
              "[A]\r\n"
              "x=1\r\n"
              "  ; comment\r\n"
              "# k=no\r\n"
              "no equals here\r\n"
              "[a]\r\n"              // the same section again: its keys are added to
              "y = 2 \r\n"
              "K=V\r\n"
              "k2 = a=b\r\n"         // the value keeps its '='
              "=v\r\n"
              "[ ]\r\n"              // an empty name changes nothing
              "z=3\r\n"
              "[Other\r\n"           // no closing bracket: the rest of the line
              "p=q\r\n");
    ini.setSection("A");
    EXPECT_EQ(ini.keys(), QStringList({"", "k", "k2", "x", "y", "z"}));
    EXPECT_EQ(ini.value("x"), "1");
    EXPECT_EQ(ini.value("Y"), "2");
    EXPECT_EQ(ini.value("k"), "V");
    EXPECT_EQ(ini.value("k2"), "a=b");
    EXPECT_EQ(ini.value(""), "v");
    EXPECT_EQ(ini.value("ignored", "dflt"), "dflt");
    ini.setSection("other");
    EXPECT_EQ(ini.value("p"), "q");
}

TEST(IniTextFileTest, TypedValues) {
    IniTextFile ini(QString(), true);
    ini.parse("[c]\nport=8080\nneg=-3\nnum=12ab\nword=x\nempty=\non=1\nf=1.5\nfbad=x1\n");
    ini.setSection("c");
    EXPECT_EQ(ini.intValue("port", -1), 8080);
    EXPECT_EQ(ini.intValue("neg", 0), -3);
    EXPECT_EQ(ini.intValue("num", 0), 12);
    EXPECT_EQ(ini.intValue("word", 9), 0);
    EXPECT_EQ(ini.intValue("empty", 9), 9);
    EXPECT_EQ(ini.intValue("missing", -1), -1);
    EXPECT_TRUE(ini.boolValue("on", false));
    EXPECT_FALSE(ini.boolValue("word", true));
    EXPECT_TRUE(ini.boolValue("empty", true));
    EXPECT_DOUBLE_EQ(ini.floatValue("f", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.floatValue("fbad", 7), 0.0);
    EXPECT_DOUBLE_EQ(ini.floatValue("missing", -1.0), -1.0);
}

// The switches of the client's own keys: a word is read as the word it is, never as the number 0.
TEST(IniTextFileTest, SwitchSpellings) {
    struct Row {
        const char* text;
        std::optional<bool> value;
    };
    const Row rows[] = {
        {"1", true},         {"yes", true},       {"true", true},     {"on", true},         {"YES", true},
        {" True ", true},    {"oN", true},        {"0", false},       {"no", false},        {"false", false},
        {"off", false},      {"NO", false},       {"False", false},   {"\tOff", false},     {"", std::nullopt},
        {"2", std::nullopt}, {"-1", std::nullopt}, {"01", std::nullopt}, {"y", std::nullopt}, {"sim", std::nullopt},
        {"yes please", std::nullopt}, {"1.0", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(parseSwitch(QString::fromUtf8(r.text)), r.value) << "'" << r.text << "'";
}

TEST(IniTextFileTest, WritingForm) {
    EXPECT_EQ(parsedText("# c\n[Zeta]\nB=2\na=1\n\n[alpha]\nKey = Value=x\n"),
              QByteArray("[alpha]\r\nkey = Value=x\r\n\r\n[zeta]\r\na = 1\r\nb = 2\r\n"));
    IniTextFile ini(QString(), false);
    ini.setValue("lost", "no section yet");
    ini.setSection("S");
    ini.setValue("n", 42);
    EXPECT_EQ(ini.text(), QByteArray("[s]\r\nn = 42\r\n"));
}

TEST(IniTextFileTest, SaveAndFailure) {
    AppEnv env;
    const QString path = QString::fromStdString(env.dir + "/a.ini");
    {
        IniTextFile ini(path, false);
        ini.setSection("x");
        ini.setValue("k", "v");
        EXPECT_TRUE(ini.save());
    }
    EXPECT_EQ(readAll(path.toStdString()), "[x]\r\nk = v\r\n");
    IniTextFile readOnly(path, true);
    EXPECT_FALSE(readOnly.save());
    // A folder that does not exist cannot take the file: false, and no section is current.
    IniTextFile ini(QString::fromStdString(env.dir + "/missing/b.ini"), false);
    ini.setSection("x");
    EXPECT_FALSE(ini.save());
    EXPECT_FALSE(ini.hasCurrentSection());
}

TEST(ChecksumTest, Crc16X25) {
    EXPECT_EQ(crc16X25("123456789"), 0x906E);
    EXPECT_EQ(crc16X25(""), 0x0000);
}

struct SettingsTest : ::testing::Test {
    AppEnv env;
    TIniPlace place;
    std::string temp;

    void SetUp() override {
        temp = env.dir + "/private/";
        ::mkdir(temp.c_str(), 0700);
        place.appDir = QString::fromStdString(env.dir + "/bin");
        ::mkdir((env.dir + "/bin").c_str(), 0755);
        place.iniFileName = "lumenfront.ini";
        place.configDir = TIniPlace::userConfigDir(place.iniFileName);
        place.brandPrefix = "";
        place.tempDir = QString::fromStdString(temp);
        place.userName = "ana";
    }
    void writeClientIni(const std::string& text) { env.writeIni(text); }
};

TEST_F(SettingsTest, PlacesAndNames) {
    EXPECT_EQ(TIniPlace::iniFileNameFor(true, true, ""), "lumenfront.ini");
    EXPECT_EQ(TIniPlace::iniFileNameFor(true, false, "korva"), "dariveriraredid.ini");
    EXPECT_EQ(TIniPlace::iniFileNameFor(false, false, "yt7"), "yt7rmt.ini");
    EXPECT_EQ(place.configDir.toStdString(), env.config + "/lumenfront");
    EXPECT_EQ(place.clientIniPath().toStdString(), env.iniPath());
    // A portable install keeps its INI beside the program.
    std::ofstream(env.dir + "/bin/lumenfront.ini") << "[x]\n";
    EXPECT_EQ(place.clientIniPath().toStdString(), env.dir + "/bin/lumenfront.ini");
}

TEST_F(SettingsTest, PerUserCopyFollowsTheClientIni) {
    TIniSettings missing(place);
    EXPECT_FALSE(missing.findIniFile());
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.readString("tcp", "server", "dflt"), "dflt");

    writeClientIni("[tcp]\nserver=one\n");
    quint16 firstChecksum = 0;
    {
        TIniSettings s(place);
        ASSERT_TRUE(s.findIniFile());
        firstChecksum = s.settingsChecksum();
        const QDateTime modified = QFileInfo(QString::fromStdString(env.iniPath())).lastModified();
        EXPECT_EQ(firstChecksum, crc16X25((place.appDir + modified.toString(Qt::ISODateWithMs)).toUtf8()));
        EXPECT_EQ(s.userFilePath().toStdString(), temp + "lumenfront_user_ana_" + std::to_string(firstChecksum) + ".ini");
        EXPECT_EQ(s.readString("TCP", "Server"), "one");
        const std::string copy = readAll(s.userFilePath().toStdString());
        EXPECT_NE(copy.find("[ini_settings]\r\nchecksum = " + std::to_string(firstChecksum)), std::string::npos) << copy;
        struct stat st {};
        ASSERT_EQ(::stat(s.userFilePath().toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Writes go to the copy and are seen by the next read; the client INI is untouched.
        EXPECT_TRUE(s.writeUserValue("config", "lastmainprog", "MATA010,MATA020"));
        EXPECT_EQ(s.readString("config", "lastmainprog"), "MATA010,MATA020");
        EXPECT_EQ(readAll(env.iniPath()), "[tcp]\nserver=one\n");
    }
    {
        TIniSettings s(place);
        ASSERT_TRUE(s.findIniFile());
        EXPECT_EQ(s.readString("config", "lastmainprog"), "MATA010,MATA020");   // the copy is read
    }
    // A new modification time of the client INI makes a new copy from it.
    writeClientIni("[tcp]\nserver=two\n");
    QFile ini(QString::fromStdString(env.iniPath()));
    ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
    ini.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    ini.close();
    TIniSettings s(place);
    ASSERT_TRUE(s.findIniFile());
    EXPECT_NE(s.settingsChecksum(), firstChecksum);
    EXPECT_EQ(s.readString("tcp", "server"), "two");
    EXPECT_EQ(s.readString("config", "lastmainprog", "none"), "none");
    EXPECT_TRUE(QFileInfo::exists(s.userFilePath()));
    s.deleteUserFile();
    EXPECT_FALSE(QFileInfo::exists(s.userFilePath()));
}

// The copy is made in one write and renamed into place: no scratch file is left beside it, a
// stale copy (the last run's, a link) is replaced whole, and a file at its name that belongs to
// someone else is neither read nor written.
TEST_F(SettingsTest, TheCopyReplacesItsNameWholeAndLeavesAnotherUsersFileAlone) {
    writeClientIni("[tcp]\nserver=one\n; a comment\n[config]\nlatencylog=0\n");
    std::string userPath;
    {
        TIniSettings s(place);
        ASSERT_TRUE(s.findIniFile());
        userPath = s.userFilePath().toStdString();
    }
    const std::string checksum = userPath.substr(userPath.rfind('_') + 1, userPath.size() - userPath.rfind('_') - 5);
    const std::string expected =
        "[config]\r\nlatencylog = 0\r\n\r\n[ini_settings]\r\nchecksum = " + checksum + "\r\n\r\n[tcp]\r\nserver = one\r\n";
    // a stale copy without the checksum, and then a link in the copy's place
    const std::string elsewhere = env.dir + "/elsewhere.ini";
    std::ofstream(elsewhere) << "[tcp]\nserver=elsewhere\n";
    for (int kind = 0; kind < 2; ++kind) {
        std::filesystem::remove(userPath);
        if (kind == 0) std::ofstream(userPath) << "[tcp]\nserver=stale\n";
        else std::filesystem::create_symlink(elsewhere, userPath);
        TIniSettings s(place);
        ASSERT_TRUE(s.findIniFile());
        EXPECT_EQ(s.readString("tcp", "server"), "one") << kind;
        EXPECT_FALSE(std::filesystem::is_symlink(userPath)) << kind;
        EXPECT_EQ(readAll(userPath), expected) << kind;
        struct stat st {};
        ASSERT_EQ(::stat(userPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << kind;
    }
    EXPECT_EQ(readAll(elsewhere), "[tcp]\nserver=elsewhere\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{userPath.substr(temp.size())});

    if (::geteuid() != 0) LF_UNAVAILABLE("another user's file needs root to be made");
    const std::string foreign = "[tcp]\nserver=foreign\n[ini_settings]\nchecksum=" + checksum + "\n";
    std::filesystem::remove(userPath);
    std::ofstream(userPath) << foreign;
    ASSERT_EQ(::chown(userPath.c_str(), 65534, 65534), 0);
    TIniSettings s(place);
    ASSERT_TRUE(s.findIniFile());
    EXPECT_EQ(s.readString("tcp", "server"), "one");
    EXPECT_EQ(readAll(userPath), foreign);
    struct stat st {};
    ASSERT_EQ(::stat(userPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// Each change of the client INI (a new modification time, a new checksum) makes the copy anew;
// the user keeps one copy, the current one (it holds the pass phrase and the keys). Files that
// only look alike, and another user's copy, stay.
TEST_F(SettingsTest, OneCopyPerUserAfterManyChanges) {
    std::ofstream(temp + "lumenfront_user_bia_123.ini") << "[x]\n";
    std::ofstream(temp + "lumenfront_user_ana_notes.ini") << "[x]\n";
    std::ofstream(temp + "other_user_ana_7.ini") << "[x]\n";
    std::set<std::string> names;
    // Fixed times a minute apart: the name's checksum has 16 bits, so times taken from the clock
    // could now and then give two changes the same name.
    const QDateTime first(QDate(2026, 3, 2), QTime(9, 15, 30, 250));
    for (int change = 0; change < 7; ++change) {
        writeClientIni("[tcp]\nserver=s" + std::to_string(change) + "\n");
        QFile ini(QString::fromStdString(env.iniPath()));
        ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
        ini.setFileTime(first.addSecs(60 * change), QFileDevice::FileModificationTime);
        ini.close();
        TIniSettings s(place);
        ASSERT_TRUE(s.findIniFile());
        EXPECT_EQ(s.readString("tcp", "server"), QString("s%1").arg(change));
        EXPECT_TRUE(s.writeUserValue("config", "lastmainprog", "MATA010"));
        names.insert(s.userFilePath().toStdString());
    }
    EXPECT_EQ(names.size(), 7u) << "each change has its own checksum";
    std::vector<std::string> ana;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        if (entry.path().filename().string().rfind("lumenfront_user_ana_", 0) == 0)
            ana.push_back(entry.path().filename().string());
    std::sort(ana.begin(), ana.end());
    ASSERT_EQ(ana.size(), 2u) << "the current copy and the look-alike";
    EXPECT_EQ(ana[1], "lumenfront_user_ana_notes.ini");
    struct stat st {};
    ASSERT_EQ(::stat((temp + ana[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::filesystem::exists(temp + "lumenfront_user_bia_123.ini"));
    EXPECT_TRUE(std::filesystem::exists(temp + "other_user_ana_7.ini"));
}

TEST_F(SettingsTest, ProfileRequests) {
    writeClientIni("[tcp]\nserver=one\nport=5555\n");
    TIniSettings s(place);
    ASSERT_TRUE(s.findIniFile());
    const QString other = QString::fromStdString(env.dir + "/other.ini");
    EXPECT_TRUE(s.writeProfileString(other, "Sec", "Key", "a=b"));
    EXPECT_EQ(readAll(other.toStdString()), "[sec]\r\nkey = a=b\r\n");
    QString text = "untouched";
    // a wait of 0 or less reads once: the value, not the default
    s.getProfileString(other, "sec", "key", "d", -1, text);
    EXPECT_EQ(text, "a=b");
    text.clear();
    s.getProfileString(other, "sec", "key", "d", 10, text);
    EXPECT_EQ(text, "a=b");
    // The reads and the pauses between them (each read opens the file afresh; each pause changes
    // the value, so the value read last tells how many pauses came before it): a wait of 10 reads
    // three times with one pause of 5 ms; 0 and -1 read once; a pause that says stop ends the reads;
    // the server's longest wait is cut to the bound (at most 2,001 reads and 1,999 pauses, not 429
    // million; fewer when the pauses take longer than asked, since the bound is also kept on the
    // clock), and its last read comes after its last pause.
    struct Wait {
        int wait;
        bool stop;
        int pauses;
        const char* last;
    };
    const QString counted = QString::fromStdString(env.dir + "/counted.ini");
    for (const Wait& w : {Wait{10, false, 1, "1"}, Wait{0, false, 0, "0"}, Wait{-1, false, 0, "0"},
                          Wait{100, true, 1, "0"},
                          Wait{2147483647, false, (lfbounds::kMaxProfileWaitMs - 10) / 5 + 1, "1999"}}) {
        SCOPED_TRACE(w.wait);
        ASSERT_TRUE(s.writeProfileString(counted, "c", "n", "0"));
        int pauses = 0;
        text.clear();
        s.getProfileString(counted, "c", "n", "d", w.wait, text, [&](int ms) {
            EXPECT_EQ(ms, 5);
            s.writeProfileString(counted, "c", "n", QString::number(++pauses));
            return !w.stop;
        });
        if (w.wait >= lfbounds::kMaxProfileWaitMs) {
            EXPECT_GT(pauses, 0);
            EXPECT_LE(pauses, w.pauses);
            EXPECT_EQ(text, QString::number(pauses));
        } else {
            EXPECT_EQ(pauses, w.pauses);
            EXPECT_EQ(text, QString::fromLatin1(w.last));
        }
    }
    s.getProfileString(QString(), "tcp", "server", "d", 0, text);
    EXPECT_EQ(text, "one");
    int port = 0;
    s.getProfileInt(QString(), "tcp", "port", -1, 0, port);
    EXPECT_EQ(port, 5555);
    EXPECT_FALSE(s.writeProfileString(QString::fromStdString(env.dir + "/no/such/x.ini"), "a", "b", "c"));

    std::ofstream(env.dir + "/sections.ini") << "[Zeta]\na=1\n[alpha]\n[ZETA]\n[ ]\n[beta\n";
    EXPECT_EQ(TIniSettings::getSections(QString::fromStdString(env.dir + "/sections.ini")),
              QStringList({"Zeta", "alpha", "beta"}));
}

} // namespace
