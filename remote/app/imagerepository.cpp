#include "remote/app/imagerepository.h"

#include "lib_base/appseam.h"
#include "lib_base/logging.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/builtinpictures.h"
#include "remote/app/tapplication.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QTranslator>

namespace {
TImageRepository* g_repository = nullptr;

// The resource or drive path of a built-in image name.
QString compiledPath(const QString& lowered) {
    if (lowered.contains(QLatin1Char(':'))) return lowered;
    return QLatin1String(TImageRepository::ResourcePrefix) + lowered;
}
} // namespace

TImageRepository* imageRepository() { return g_repository; }

TImageRepository::TImageRepository() {
    if (!g_repository) g_repository = this;
}

TImageRepository::~TImageRepository() {
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    if (g_repository == this) g_repository = nullptr;
}

QString TImageRepository::nameKey(const QString& name) { return name.toLower().simplified(); }

bool TImageRepository::isSafeFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

QString TImageRepository::tempDir() const {
    if (m_tempDir) return m_tempDir();
    TApplicationSeam* app = appSeam();
    return QString::fromStdString(app ? app->getTempDir(false) : platform::privateFolder("lumenfront"));
}

QString TImageRepository::interfaceMode() const {
    if (m_mode) return m_mode();
    TApplication* app = application();
    return app ? app->interfaceMode() : QString();
}

// ---- storing ----

void TImageRepository::storeImage(const char* bytes, int count, const QString& name, unsigned kind) {
    if (!bytes || count < 1 || name.isEmpty()) return;
    // The name becomes a file name (kind 9000) and a key that style sheets point into the
    // temporary folder with: a name that could leave that folder is refused.
    if (!isSafeFileName(name)) {
        const QByteArray text = name.toUtf8();
        writeLocalLog(("[WARN ] [IMAGES] image name refused: " + text.toStdString() + "\n").c_str(), true);
        return;
    }
    if (kind == FileKind) {
        // Without a usable private folder nothing is written (an empty folder would be the
        // working folder).
        if (tempDir().isEmpty()) return;
        QDir dir(tempDir());
        // Owner-only, in the private temporary folder; an existing link is removed, not followed.
        // Written whole under another name and then put in the place of an earlier file, so a
        // failed write leaves the earlier image as it was.
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo(path).isSymLink()) QFile::remove(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(bytes, count) != count) {
            file.cancelWriting();
            return;
        }
        file.commit();
        return;
    }
    Entry& entry = m_cache[nameKey(name)];
    QPixmap pixmap;
    entry.decoded = pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes), static_cast<uint>(count));
    entry.pixmap = entry.decoded ? pixmap : QPixmap();
}

// ---- loading ----

bool TImageRepository::loadCached(QPixmap* target, const QString& key) {
    if (m_trace) m_trace->push_back(QStringLiteral("cache:") + key);
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) return false;
    if (it->decoded) *target = it->pixmap;
    return true;
}

bool TImageRepository::loadPixmap(QPixmap* target, const QString& name) {
    if (!target || name.isEmpty()) return false;
    const QString key = nameKey(name);
    if (loadCached(target, key)) return true;
    if (!name.contains(QLatin1Char('.'))) {
        static const char* const kExtensions[] = {".png", ".jpg", ".bmp", ".gif"};
        for (const char* ext : kExtensions)
            if (loadCached(target, key + QLatin1String(ext))) return true;
    }
    return loadBuiltinPixmap(target, name);
}

bool TImageRepository::loadThemedPixmap(QPixmap* target, const QString& name) {
    if (!target || name.isEmpty()) return false;
    const QString mode = interfaceMode();
    if (!mode.isEmpty() && mode != QLatin1String("CLASSIC") && !mode.contains(QLatin1Char('.')) &&
        loadPixmap(target, nameKey(name) + QLatin1Char('_') + mode))
        return true;
    return loadPixmap(target, name);
}

bool TImageRepository::loadBuiltinPixmap(QPixmap* target, const QString& name) {
    if (!target || name.isEmpty()) return false;
    TApplicationSeam* app = appSeam();
    const unsigned char brand = app ? app->brandFlags() : 0;
    const char letter = app ? app->brandLetter() : 0;
    if (brand & (TApplication::FlagBrandWords | TApplication::FlagBrandL)) {
        const char* suffix = (brand & TApplication::FlagBrandB) ? "_forya" : "_korva";
        if (loadCompiled(target, name + QLatin1String(suffix))) return true;
    } else if (letter != '7') {
        if (loadCompiled(target, name + QStringLiteral("_v") + QChar::fromLatin1(letter))) return true;
    }
    return loadCompiled(target, name);
}

bool TImageRepository::loadResourceFile(QPixmap* target, const QString& path, const char* format) {
    if (m_trace) m_trace->push_back(path);
    if (!QFile::exists(path)) return false;
    return readPictureFile(target, path, format);
}

bool TImageRepository::loadCompiled(QPixmap* target, const QString& name) {
    const QString path = compiledPath(name.toLower());
    if (m_trace) m_trace->push_back(path);
    if (QFile::exists(path)) return readPictureFile(target, path);
    if (name.contains(QLatin1Char('.'))) return false;
    static const struct {
        const char* ext;
        const char* format;
    } kFormats[] = {{".jpg", "JPG"}, {".bmp", "BMP"}, {".png", "PNG"}, {".gif", "GIF"}};
    for (const auto& f : kFormats) {
        const QString file = path + QLatin1String(f.ext);
        if (m_trace) m_trace->push_back(file);
        if (QFile::exists(file)) return readPictureFile(target, file, f.format);
    }
    return false;
}

bool TImageRepository::hasImage(const QString&, unsigned) const { return false; }

QByteArray TImageRepository::bmpData(const QString& name) {
    QPixmap pixmap;
    if (!loadPixmap(&pixmap, name) || pixmap.isNull()) return QByteArray();
    // Made in memory: no temporary file under a guessable name in a shared folder.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "BMP")) return QByteArray();
    return data;
}

// ---- style sheets ----

void TImageRepository::cssDictionaryAdd(const QString& key, QString styleSheet) {
    resolveCssImages(styleSheet);
    useBuiltinFontsNamedIn(styleSheet);
    m_css.insert(key.toLower(), styleSheet);
}

QString TImageRepository::cssDictionaryValue(const QString& key) const { return m_css.value(key.toLower()); }

void TImageRepository::resolveCssImages(QString& styleSheet) const {
    static const QString kTag = QStringLiteral("ruz:");
    useBuiltinFontsNamedIn(styleSheet);
    const QString folder = QDir(tempDir()).absolutePath();
    int from = 0;
    for (;;) {
        const int at = styleSheet.indexOf(kTag, from);
        if (at <= 0) return;
        const int close = styleSheet.indexOf(QLatin1Char(')'), at + kTag.size());
        const QString name = styleSheet.mid(at + kTag.size(), close < 0 ? -1 : close - at - kTag.size());
        const QString quoted = QLatin1Char('"') + folder + QLatin1Char('/') + name + QLatin1Char('"');
        styleSheet.replace(kTag + name, quoted);
        // Go on after the inserted path, so that a path or name holding "ruz:" ends the walk.
        from = at + quoted.size();
    }
}

// ---- translation ----

void TImageRepository::setLanguage(char letter) {
    m_language = letter;
    if (TApplication* app = application()) app->setLanguageCode(static_cast<unsigned char>(letter));
    // The one language rule of the program (platform/locale.h); the connection errors of the
    // lower layers follow the same choice.
    const platform::UiLanguage language = platform::languageForLetter(letter);
    platform::setUiLanguage(language);
    QString choice;
    switch (language) {
    case platform::UiLanguage::Spanish: choice = QStringLiteral("remote_spa"); break;
    case platform::UiLanguage::English: choice = QStringLiteral("remote_eng"); break;
    case platform::UiLanguage::Cyrillic: choice = QStringLiteral("remote_cir"); break;
    case platform::UiLanguage::Portuguese: break;   // the built-in texts
    }
    if (!choice.isEmpty()) {
        if (!m_translator) m_translator = new QTranslator();
        if (choice == QLatin1String("remote_cir")) setThreadCodePage(CodePageCyrillic);
        QCoreApplication::removeTranslator(m_translator);
        if (m_translator->load(QLatin1String(ResourcePrefix) + choice + QStringLiteral(".qm")))
            QCoreApplication::installTranslator(m_translator);
        m_translationName = choice;
    }
    if (choice != QLatin1String("remote_cir")) {
        setThreadCodePage(CodePageWestern);
        if (choice.isEmpty() && m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
            m_translator = nullptr;
            m_translationName.clear();
        }
    }
}
