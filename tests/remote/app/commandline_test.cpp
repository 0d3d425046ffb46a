// The command line: splitting, aliases, the table of keys, the boxes and the refused arguments.
#include "apptest.h"

#include "lib_base/assertion.h"
#include "lib_base/buildinfo.h"
#include "remote/app/commandline.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, SplitAtTheFirstEqualsSign) {
    struct Case {
        const char* arg;
        const char* key;
        const char* raw;
        const char* value;
    } cases[] = {
        {"-P=mata010", "P", "mata010", "MATA010"},
        {"/z=host", "Z", "host", "HOST"},
        {"-A=x=y", "A", "x=y", "X=Y"},          // the value keeps every later '='
        {"-SAMLID=AbC==", "SAMLID", "AbC==", "ABC=="},
        {" -debug =3", "DEBUG", "3", "3"},
        {"--c-=tcp", "C", "tcp", "TCP"},
        {"-D", "D", "", ""},
        {"=x", "", "x", "X"},
        {"-", "", "", ""},
    };
    for (const Case& c : cases) {
        const TCommandArgument a = splitCommandArgument(QString::fromUtf8(c.arg));
        EXPECT_EQ(a.key, c.key) << c.arg;
        EXPECT_EQ(a.rawValue, c.raw) << c.arg;
        EXPECT_EQ(a.value, c.value) << c.arg;
    }
    EXPECT_EQ(commandKeyAlias("1"), "P");
    EXPECT_EQ(commandKeyAlias("4"), "V");
    EXPECT_EQ(commandKeyAlias("13"), "?");
    EXPECT_EQ(commandKeyAlias("14"), "14");
    EXPECT_EQ(commandKeyAlias("01"), "01");
    EXPECT_EQ(commandKeyAlias("AC"), "AC");
}

TEST(CommandLineTest, ProbeSwitches) {
    using V = std::vector<std::string>;
    EXPECT_TRUE(multipleInstancesAllowed(V{"lf", "-m"}));
    EXPECT_TRUE(multipleInstancesAllowed(V{"lf", "-P=x", "-M"}));
    EXPECT_TRUE(multipleInstancesAllowed(V{"lf", "-14"}));
    EXPECT_FALSE(multipleInstancesAllowed(V{"lf", "/m"}));
    EXPECT_FALSE(multipleInstancesAllowed(V{"lf", "-m=1"}));
    EXPECT_FALSE(multipleInstancesAllowed(V{"lf", "m"}));
    EXPECT_FALSE(multipleInstancesAllowed(V{"-m"}));   // the program path is not an argument
}

TEST(CommandLineTest, KeysIntoTheApplication) {
    AppEnv env;
    struct Expect {
        std::vector<std::string> args;
        bool formNeeded;
        std::function<void(TApplication&)> check;
    };
    const std::vector<Expect> cases = {
        {{}, true, [](TApplication& a) {
             EXPECT_TRUE(a.splashWanted());
             EXPECT_EQ(a.languageLetter(), 0);
         }},
        {{"-P=mata010"}, false, [](TApplication& a) { EXPECT_EQ(a.mainProgram(), "MATA010"); }},
        {{"1=mata010"}, false, [](TApplication& a) { EXPECT_EQ(a.mainProgram(), "MATA010"); }},
        {{"/z=host", "-y=1234"}, false, [](TApplication& a) {
             EXPECT_EQ(a.server(), "HOST");
             EXPECT_EQ(a.port(), 1234);
         }},
        {{"-y=1234"}, true, [](TApplication& a) { EXPECT_EQ(a.port(), 1234); }},
        {{"-y=65535", "-z=h"}, false, [](TApplication& a) { EXPECT_EQ(a.port(), 65535); }},
        {{"-A=x=y", "-A=", "6=z"}, true,
         [](TApplication& a) { EXPECT_EQ(a.programParameters(), QStringList({"X=Y", "", "Z"})); }},
        {{"-SAMLID=AbC", "-E=env", "-C=tcp"}, true, [](TApplication& a) {
             EXPECT_EQ(a.samlId(), "AbC");
             EXPECT_EQ(a.environment(), "ENV");
             EXPECT_EQ(a.connectionName(), "TCP");
         }},
        {{"-L=e"}, true, [](TApplication& a) { EXPECT_EQ(a.languageLetter(), 'E'); }},
        {{"-L=e", "11=p"}, true, [](TApplication& a) { EXPECT_EQ(a.languageLetter(), 'P'); }},
        {{"-D"}, true, [](TApplication& a) {
             EXPECT_EQ(a.debugNumber(), 0u);
             EXPECT_TRUE(a.splashWanted());
         }},
        {{"-D=5x"}, false, [](TApplication& a) {
             EXPECT_EQ(a.debugNumber(), 5u);
             EXPECT_FALSE(a.splashWanted());
         }},
        {{"-DEBUG=7"}, false, [](TApplication& a) { EXPECT_EQ(a.debugNumber(), 7u); }},
        {{"-Q"}, true, [](TApplication& a) { EXPECT_FALSE(a.splashWanted()); }},
        {{"-W=/srv/Erp"}, true, [](TApplication& a) {
             EXPECT_TRUE(a.isTwoTier());
             EXPECT_EQ(a.serverDir(), "/srv/Erp");
         }},
        {{"-P=", "-E=", "-C=", "-V=1", "-M", "-14", "-XYZ=1"}, true, [](TApplication& a) {
             EXPECT_EQ(a.mainProgram(), "");
             EXPECT_EQ(a.environment(), "");
             EXPECT_EQ(a.connectionName(), "");
         }},
    };
    for (const Expect& c : cases) {
        std::vector<std::string> args = {"/opt/lf/lumenfront"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        AppHolder app(args, env.socket());
        BoxRecorder boxes;
        SCOPED_TRACE(args.size() > 1 ? args[1] : "(none)");
        EXPECT_EQ(app->parseCommandLine(), c.formNeeded);
        EXPECT_EQ(app->parametersGiven(), !c.formNeeded);
        EXPECT_FALSE(app->quitRequested());
        EXPECT_TRUE(boxes.boxes.empty());
        c.check(*app);
    }
}

TEST(CommandLineTest, MalformedArgumentsAreRefused) {
    AppEnv env;
    for (const char* bad : {"-", "/", "=x", "-=x", "-Y=0", "-Y=65536", "-Y=-1", "-Y=abc", "10=99999"}) {
        AppHolder app({"/opt/lf/lumenfront", "-P=x", bad}, env.socket());
        app->detectBrand();
        try {
            app->parseCommandLine();
            ADD_FAILURE() << bad << " was taken";
        } catch (const TRemoteException& e) {
            const std::string text = e.text();
            EXPECT_EQ(text.rfind("ERR0012: Parâmetro de execução ", 0), 0u) << text;
            EXPECT_NE(text.find("inválido. Verifique parametrização do KORVA Derazu."), std::string::npos) << text;
            EXPECT_EQ(e.line(), 1319);
        }
    }
}

TEST(CommandLineTest, HelpAndBuildBoxes) {
    AppEnv env;
    {
        AppHolder app({"/opt/lf/lumenfront", "13", "-P=x"}, env.socket());
        BoxRecorder boxes;
        app->parseCommandLine();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, TBoxKind::Options);  // each option beside its text
        EXPECT_EQ(boxes.boxes[0].title, "Parâmetros");
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("Opções: \n-A  = Passagem de parâmetro para o programa \n"));
        EXPECT_TRUE(boxes.boxes[0].text.endsWith("-AC  = Módulo de acessibilidade ativo \n-?  = Help"));
        EXPECT_TRUE(app->quitRequested());
        EXPECT_EQ(app->mainProgram(), "X");   // later arguments are still read
    }
    {
        AppHolder app({"/opt/lf/lumenfront", "-T", "-?"}, env.socket());
        BoxRecorder boxes;
        app->parseCommandLine();
        ASSERT_EQ(boxes.boxes.size(), 2u);   // the second box is shown too
        EXPECT_EQ(boxes.boxes[0].title, "Build - Lumenfront");
        EXPECT_EQ(boxes.boxes[0].text.toStdString(), getBuildVersionText());
        EXPECT_TRUE(app->quitRequested());
    }
}

TEST(CommandLineTest, AccessibilitySwitch) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m", "-ac"}, env.socket());
    EXPECT_FALSE(app->accessibilityActive());   // off until asked for
    app->parseCommandLine();
    EXPECT_TRUE(app->accessibilityActive());
}

} // namespace
