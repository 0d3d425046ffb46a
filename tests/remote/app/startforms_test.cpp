// The first-run dialog's own checks and the start-parameters form.
#include "apptest.h"

#include "remote/app/inisettings.h"
#include "remote/app/startforms.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct FormTest : ::testing::Test {
    AppEnv env;
    std::unique_ptr<AppHolder> app;

    void start(const std::string& ini, std::vector<std::string> args = {}) {
        env.writeIni(ini);
        args.insert(args.begin(), {"/opt/lf/lumenfront", "-m"});
        app = std::make_unique<AppHolder>(args, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        ASSERT_TRUE((*app)->readSettings());
    }
    TApplication& a() { return **app; }
    std::string userCopy() { return readAll(a().iniSettings()->userFilePath().toStdString()); }
};

TEST_F(FormTest, FirstRunChecksTheServerText) {
    AppHolder holder({"/opt/lf/lumenfront", "-m"}, env.socket());
    holder->detectBrand();
    const QString path = QString::fromStdString(env.config + "/new/lumenfront.ini");
    TCreateIniFileDialog dialog(path);
    BoxRecorder boxes;
    // Blanks cannot be typed.
    dialog.serverEdit()->clear();
    QTest::keyClicks(dialog.serverEdit(), "a b");
    EXPECT_EQ(dialog.serverEdit()->text(), "ab");
    dialog.serverEdit()->clear();
    dialog.saveConfig();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Informe corretamente o nome ou endereço TCP/IP do servidor KORVA!");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(dialog.result(), 0);
    // Defaults: localhost and 5555, in a new folder of the user only.
    dialog.serverEdit()->setText("localhost");
    dialog.saveConfig();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NE(readAll(path.toStdString()).find("[tcp]\r\nserver=localhost\r\nport=5555\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((env.config + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file that cannot be written is reported and the dialog stays open.
    TCreateIniFileDialog blocked(QString::fromStdString(env.iniPath() + "/sub/x.ini"));
    std::filesystem::create_directories(env.config + "/lumenfront");
    std::ofstream(env.iniPath()) << "a file, not a folder";
    blocked.saveConfig();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith("Não foi possível gravar configurações no arquivo "));
    EXPECT_EQ(blocked.result(), 0);
}

TEST_F(FormTest, FilledFromTheApplication) {
    start("[config]\nlastmainprog=mata010,mata020\nenvserver=p12,dev\n[drivers]\nactive=tcp,ssl\n"
          "[tcp]\nserver=a\nport=1\n[ssl]\nserver=b\nport=2\nsecureconnection=1\n");
    TParametersForm form;
    EXPECT_EQ(form.objectName(), "parametersForm");
    EXPECT_EQ(form.windowTitle(), " Parâmetros Iniciais");
    EXPECT_EQ(form.programCombo()->count(), 2);
    EXPECT_EQ(form.programCombo()->currentText(), "MATA010");
    EXPECT_EQ(form.environmentCombo()->currentText(), "p12");   // as the settings hold it
    EXPECT_EQ(form.connectionCombo()->currentText(), "tcp");
    EXPECT_TRUE(form.programCombo()->isEditable());
    EXPECT_EQ(form.programCombo()->insertPolicy(), QComboBox::NoInsert);
    EXPECT_FALSE(form.isReadOnly());
    EXPECT_TRUE(form.isComplete());
    form.environmentCombo()->setCurrentText("");
    EXPECT_FALSE(form.isComplete());
}

TEST_F(FormTest, ApplyKeepsTheChoicesFirst) {
    start("[config]\nlastmainprog=mata010,mata020\nenvserver=p12\n[drivers]\nactive=tcp,ssl\n"
          "[tcp]\nserver=a\nport=1\n[ssl]\nserver=b\nport=2\nsecureconnection=1\n");
    TParametersForm form;
    form.programCombo()->setCurrentText("MATA020");
    form.environmentCombo()->setCurrentText("NEW");
    form.connectionCombo()->setCurrentText("ssl");
    form.applySettings();
    EXPECT_EQ(a().mainProgram(), "MATA020");
    EXPECT_EQ(a().environment(), "NEW");
    EXPECT_EQ(a().connectionName(), "ssl");
    EXPECT_EQ(a().server(), "b");
    EXPECT_EQ(a().port(), 2);
    EXPECT_TRUE(a().isSecure());
    const std::string copy = userCopy();
    EXPECT_NE(copy.find("lastmainprog = MATA020,MATA010\r\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("envserver = NEW,p12\r\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("[drivers]\r\nactive = ssl,tcp\r\n"), std::string::npos) << copy;
    EXPECT_EQ(readAll(env.iniPath()).find("MATA020,MATA010"), std::string::npos);   // the client INI stays
}

TEST_F(FormTest, SameConnectionReadsNothingAgain) {
    start("[drivers]\nactive=tcp\n[tcp]\nserver=a\nport=1\n");
    a().setServer("changed");
    TParametersForm form;
    form.programCombo()->setCurrentText("P");
    form.applySettings();
    EXPECT_EQ(a().server(), "changed");
}

TEST_F(FormTest, HistoryText) {
    start("[drivers]\nactive=tcp\n");
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"B", "A", "B", "C"});
    combo.setCurrentText("B");
    EXPECT_EQ(TParametersForm::historyText(&combo), "B,A,C");
    combo.setCurrentText("Z");
    EXPECT_EQ(TParametersForm::historyText(&combo), "Z,B,A,B,C");
}

TEST_F(FormTest, ReadOnlySettings) {
    start("[config]\nreadonly=1\nlastmainprog=x\n[drivers]\nactive=tcp\n[tcp]\nserver=a\nport=1\n");
    const std::string before = userCopy();
    TParametersForm form;
    EXPECT_TRUE(form.isReadOnly());
    EXPECT_FALSE(form.programCombo()->isEnabled());
    EXPECT_FALSE(form.connectionCombo()->isEnabled());
    form.environmentCombo()->setCurrentText("E2");
    form.applySettings();
    EXPECT_EQ(a().environment(), "E2");   // applied, but not kept
    EXPECT_EQ(userCopy(), before);
}

} // namespace
