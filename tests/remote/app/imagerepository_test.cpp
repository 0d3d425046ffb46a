// The image repository: the server's image cache, the built-in images with their brand variants,
// files for style sheets, the style-sheet dictionary, BMP data and the translations.
#include "apptest.h"

#include "lib_base/appseam.h"
#include "platform/locale.h"
#include "remote/app/imagerepository.h"
#include "tests/support/pngbytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

struct ImageTest : ::testing::Test {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    TImageRepository& images = *app->imageRepository();
    void store(const QByteArray& data, const QString& name, unsigned kind = 1) {
        images.storeImage(data.constData(), data.size(), name, kind);
    }
};

TEST_F(ImageTest, OneRepositoryOwnedByTheApplication) {
    EXPECT_EQ(imageRepository(), &images);
    // It is the application's style-sheet source.
    images.cssDictionaryAdd("Escuro", "QWidget { color: white; }");
    app->setAppStyleSheet("#escuro");
    EXPECT_EQ(app->styleSheet(), "QWidget { color: white; }");
    app->setAppStyleSheet("QLabel { image: url(ruz:a.png); }");
    EXPECT_EQ(app->styleSheet(), "QLabel { image: url(\"" + QDir(images.tempDir()).absolutePath() + "/a.png\"); }");
    app->setAppStyleSheet(QString());
}

TEST_F(ImageTest, ServerImagesAreFoundWithoutRegardToCase) {
    store(pngBytes(3, 2, Qt::red), "Logo.PNG");
    QPixmap p;
    EXPECT_TRUE(images.loadPixmap(&p, "logo.png"));
    EXPECT_EQ(p.size(), QSize(3, 2));
    // White space is simplified; a name without "." finds its ".png" entry.
    QPixmap q;
    EXPECT_TRUE(images.loadPixmap(&q, "  LOGO.png "));
    QPixmap r;
    EXPECT_TRUE(images.loadPixmap(&r, "Logo"));
    EXPECT_EQ(r.size(), QSize(3, 2));
    // A later image of the same key replaces the entry.
    store(pngBytes(5, 5, Qt::blue), "logo.png");
    EXPECT_TRUE(images.loadPixmap(&p, "LOGO.PNG"));
    EXPECT_EQ(p.size(), QSize(5, 5));
}

TEST_F(ImageTest, UndecodableImageIsFoundButLeavesTheTarget) {
    store(QByteArray("not an image"), "broken.png");
    QPixmap p(7, 7);
    EXPECT_TRUE(images.loadPixmap(&p, "broken.png"));
    EXPECT_EQ(p.size(), QSize(7, 7));
    EXPECT_FALSE(images.loadPixmap(&p, "missing.png"));
    EXPECT_FALSE(images.loadPixmap(&p, ""));
    EXPECT_FALSE(images.loadPixmap(nullptr, "broken.png"));
}

TEST_F(ImageTest, LookupOrderWithTheBrandVariant) {
    app->setBrand('L');
    std::vector<QString> trace;
    images.setLookupTrace(&trace);
    QPixmap p;
    EXPECT_FALSE(images.loadPixmap(&p, "ok"));
    images.setLookupTrace(nullptr);
    const QString r = ":/remote/images/";
    const std::vector<QString> expected = {
        "cache:ok", "cache:ok.png", "cache:ok.jpg", "cache:ok.bmp", "cache:ok.gif",
        r + "ok_korva", r + "ok_korva.jpg", r + "ok_korva.bmp", r + "ok_korva.png", r + "ok_korva.gif",
        r + "ok", r + "ok.jpg", r + "ok.bmp", r + "ok.png", r + "ok.gif"};
    EXPECT_EQ(trace, expected);
}

TEST_F(ImageTest, BrandVariantsOfBuiltinImages) {
    struct Case {
        char brand;
        const char* first;   // the variant tried before the plain name (null: none)
    };
    const Case cases[] = {{'B', ":/remote/images/korva_forya"}, {'L', ":/remote/images/korva_korva"},
                          {'7', nullptr}, {'X', ":/remote/images/korva_vx"}};
    for (const Case& c : cases) {
        app->setBrand(c.brand);
        std::vector<QString> trace;
        images.setLookupTrace(&trace);
        QPixmap p;
        // The built-in brand icon exists as korva.png: found after the variant.
        EXPECT_TRUE(images.loadBuiltinPixmap(&p, "korva")) << c.brand;
        images.setLookupTrace(nullptr);
        EXPECT_EQ(p.size(), QSize(32, 32));
        ASSERT_FALSE(trace.empty());
        if (c.first) EXPECT_EQ(trace.front(), c.first) << c.brand;
        else EXPECT_EQ(trace.front(), ":/remote/images/korva") << c.brand;
    }
    // The message-box icons are built in as BMP files; a name with "." is tried only as given.
    QPixmap p;
    for (const char* name : {"critical", "information", "question", "warning", "CRITICAL.bmp"})
        EXPECT_TRUE(images.loadPixmap(&p, name)) << name;
    EXPECT_FALSE(images.loadBuiltinPixmap(&p, "critical.png"));
}

TEST_F(ImageTest, ThemedLookupTriesTheInterfaceModeFirst) {
    store(pngBytes(4, 4, Qt::green), "btn_OCEAN");
    store(pngBytes(2, 2, Qt::green), "btn.png");
    app->setInterfaceMode("OCEAN");
    QPixmap p;
    EXPECT_TRUE(images.loadThemedPixmap(&p, "BTN"));
    EXPECT_EQ(p.size(), QSize(4, 4));
    for (const char* mode : {"CLASSIC", "a.b", ""}) {
        app->setInterfaceMode(mode);
        QPixmap q;
        EXPECT_TRUE(images.loadThemedPixmap(&q, "BTN")) << mode;
        EXPECT_EQ(q.size(), QSize(2, 2)) << mode;
    }
}

TEST_F(ImageTest, FileImagesGoToThePrivateTemporaryFolder) {
    const QByteArray data = pngBytes(2, 2, Qt::red);
    store(data, "fundo.png", TImageRepository::FileKind);
    const QString path = QDir(images.tempDir()).absoluteFilePath("fundo.png");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    // Not a cache entry.
    QPixmap p;
    EXPECT_FALSE(images.loadPixmap(&p, "fundo.png"));
}

TEST_F(ImageTest, NamesThatLeaveTheFolderAreRefused) {
    const QByteArray data = pngBytes(2, 2, Qt::red);
    const QString outside = QDir(images.tempDir()).absoluteFilePath("../escaped.png");
    for (const char* name : {"../escaped.png", "sub/x.png", "sub\\x.png", "..", "a..b.png"}) {
        store(data, name, TImageRepository::FileKind);
        store(data, name, 1);
        QPixmap p;
        EXPECT_FALSE(images.loadPixmap(&p, name)) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(QDir(images.tempDir()).absoluteFilePath("a..b.png")));
}

TEST_F(ImageTest, StyleSheetReferencesBecomeQuotedTemporaryPaths) {
    const QString dir = QDir(images.tempDir()).absolutePath();
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"QWidget { background-image: url(ruz:fundo.png); }",
         "QWidget { background-image: url(\"" + dir + "/fundo.png\"); }"},
        {"a{image:url(ruz:x.png)} b{image:url(ruz:y.png)} c{image:url(ruz:x.png)}",
         "a{image:url(\"" + dir + "/x.png\")} b{image:url(\"" + dir + "/y.png\")} c{image:url(\"" + dir +
             "/x.png\")}"},
        {"ruz:first.png) x", "ruz:first.png) x"},   // a reference at the very start stays
        {"no reference", "no reference"},
        {"url(ruz:open", "url(\"" + dir + "/open\""},   // no ")": the rest is the name
    };
    for (const Case& c : cases) {
        QString text = c.in;
        images.resolveCssImages(text);
        EXPECT_EQ(text, c.out) << c.in.toStdString();
    }
    // A temporary folder whose path holds the tag itself does not make the walk run forever.
    images.setTempDirSource([] { return QStringLiteral("/tmp/ruz:x"); });
    QString text = "a{image:url(ruz:b.png)}";
    images.resolveCssImages(text);
    EXPECT_EQ(text, "a{image:url(\"/tmp/ruz:x/b.png\")}");
}

TEST_F(ImageTest, StyleSheetDictionaryKeysIgnoreCase) {
    images.cssDictionaryAdd("TLabel", "QLabel { background-image: url(ruz:l.png); }");
    const QString dir = QDir(images.tempDir()).absolutePath();
    EXPECT_EQ(images.cssDictionaryValue("tlabel"), "QLabel { background-image: url(\"" + dir + "/l.png\"); }");
    images.cssDictionaryAdd("TLABEL", "x");
    EXPECT_EQ(images.cssDictionaryValue("TLabel"), "x");
    EXPECT_EQ(images.cssDictionaryValue("other"), "");
    EXPECT_FALSE(images.hasImage("tlabel", 0));
}

TEST_F(ImageTest, BmpDataOfANamedImage) {
    store(pngBytes(6, 3, Qt::blue), "pic.png");
    const QByteArray bmp = images.bmpData("pic");
    ASSERT_GT(bmp.size(), 54);
    EXPECT_TRUE(bmp.startsWith("BM"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(bmp, "BMP"));
    EXPECT_EQ(back.size(), QSize(6, 3));
    EXPECT_TRUE(images.bmpData("nothing").isEmpty());
}

TEST_F(ImageTest, LanguageLettersInstallTheirTranslation) {
    images.setLanguage('3');
    EXPECT_EQ(images.translationName(), "remote_eng");
    EXPECT_EQ(QCoreApplication::translate("QObject", "Sim"), "Yes");
    EXPECT_EQ(threadCodePage(), CodePageWestern);
    EXPECT_EQ(app->languageCode(), '3');

    images.setLanguage('r');
    EXPECT_EQ(images.translationName(), "remote_cir");
    EXPECT_EQ(QCoreApplication::translate("QObject", "Não"), QString::fromUtf8("Нет"));
    EXPECT_EQ(threadCodePage(), CodePageCyrillic);

    images.setLanguage('2');
    EXPECT_EQ(images.translationName(), "remote_spa");
    EXPECT_EQ(QCoreApplication::translate("QObject", "Solução:"), QString::fromUtf8("Solución:"));
    EXPECT_EQ(threadCodePage(), CodePageWestern);
    EXPECT_EQ(images.language(), '2');
}

TEST_F(ImageTest, OtherLettersFollowTheLocale) {
    // The locale variables decide for any letter but 2, 3, 4 and r - the same rule as the
    // connection errors' (platform/locale.h).
    struct Case {
        const char* lang;
        char letter;
        const char* translation;
        platform::UiLanguage language;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", '1', "remote_spa", platform::UiLanguage::Spanish},
        {"en_GB.UTF-8", 'P', "remote_eng", platform::UiLanguage::English},
        {"ru_RU.UTF-8", 0, "remote_cir", platform::UiLanguage::Cyrillic},
        {"de_DE.UTF-8", 'e', "", platform::UiLanguage::Portuguese},
        {"C", '1', "", platform::UiLanguage::Portuguese},
        {"pt_BR.UTF-8", '3', "remote_eng", platform::UiLanguage::English},
    };
    const char* saved = std::getenv("LANG");
    const std::string before = saved ? saved : "";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        ::setenv("LANG", c.lang, 1);
        images.setLanguage(c.letter);
        EXPECT_EQ(images.translationName(), c.translation) << c.lang << " " << c.letter;
        EXPECT_EQ(platform::uiLanguage(), c.language) << c.lang << " " << c.letter;
        if (!*c.translation) EXPECT_EQ(QCoreApplication::translate("QObject", "Sim"), "Sim");
    }
    if (saved) ::setenv("LANG", before.c_str(), 1);
    else ::unsetenv("LANG");
    images.setLanguage(0);
}

} // namespace
