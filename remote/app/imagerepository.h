#pragma once
// TImageRepository: the process's images by name. Images the server sends are kept in a cache
// (keys are lower-cased, white space simplified); names not in the cache are looked up among the
// images built into the program under ":/remote/images/", with the brand's variant of a name tried
// first. It also keeps the style-sheet dictionary the server fills, rewrites "ruz:" image
// references of style sheets to files of the temporary folder, and installs the user-interface
// translation of a language letter.
//
// One per process, made by the application object (or by a test); imageRepository() reaches it.
// It is the application's style-sheet source.
// GUI thread only.
#include "remote/app/tapplication.h"   // TStyleSheetSource

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTranslator;

class TImageRepository : public TStyleSheetSource {
public:
    // Kind of storeImage that writes the bytes as a file of the temporary folder.
    static constexpr unsigned FileKind = 9000;
    static constexpr const char* ResourcePrefix = ":/remote/images/";

    // The first repository made becomes the process's one (imageRepository()) until it is deleted.
    TImageRepository();
    ~TImageRepository() override;
    TImageRepository(const TImageRepository&) = delete;
    TImageRepository& operator=(const TImageRepository&) = delete;

    // Nothing for null bytes, a count below 1, an empty name, or a name with "/", "\" or ".."
    // (such a name is refused and logged). Kind 9000: the bytes become the file of that name in the
    // temporary folder (owner-only; a file that cannot be written is skipped). Any other kind: the
    // cache entry of the name's key gets the decoded image (or stays undecodable).
    void storeImage(const char* bytes, int count, const QString& name, unsigned kind);
    // Cache first (the name, then, without a "." in it, the name with .png, .jpg, .bmp, .gif), then
    // the built-in images with the brand variant. True when found; the target is left as it was
    // when the cached data could not be decoded.
    bool loadPixmap(QPixmap* target, const QString& name);
    // With an interface mode (not "CLASSIC", no "."): first "<key>_<mode>", then the plain name.
    bool loadThemedPixmap(QPixmap* target, const QString& name);
    // The built-in image with the brand variant: "<name>_forya" (brand B) or "<name>_korva" (other
    // brands with product words or brand L), else "<name>_v<letter>" (letter not '7'), then the name.
    bool loadBuiltinPixmap(QPixmap* target, const QString& name);
    // Always false: every image counts as missing, so the server is asked to send it.
    bool hasImage(const QString& name, unsigned value) const;

    // The style sheet with its image references resolved, under the lower-cased key.
    void cssDictionaryAdd(const QString& key, QString styleSheet);
    QString cssDictionaryValue(const QString& key) const override;
    // Every "ruz:<name>" (the name runs up to the next ')') becomes the quoted path of <name> in the
    // temporary folder; the search stops at a reference at the very start of the text.
    void resolveCssImages(QString& styleSheet) const override;

    // Stores the letter (and its number in the application) and installs the translation it names:
    // '2' Spanish, '3' English, '4' or 'r' Cyrillic (8-bit texts then use cp1251), any other letter
    // follows the system locale.
    void setLanguage(char letter);
    char language() const { return m_language; }
    // The translation installed last ("remote_eng", "remote_spa", "remote_cir"), empty when none.
    const QString& translationName() const { return m_translationName; }

    // The image as a BMP file, made in memory; empty when the name is not found or cannot be saved.
    QByteArray bmpData(const QString& name);

    // The key of a name: lower case, white space simplified.
    static QString nameKey(const QString& name);
    // A name the server may use for a file of the temporary folder: not empty, no "/", "\" or "..".
    static bool isSafeFileName(const QString& name);

    // For tests: every cache key and resource path the lookups try, in order (null: none kept).
    void setLookupTrace(std::vector<QString>* trace) { m_trace = trace; }

    // The interface mode the themed lookup uses, and the temporary folder; by default the
    // application's. Tests replace them.
    void setInterfaceModeSource(std::function<QString()> source) { m_mode = std::move(source); }
    void setTempDirSource(std::function<QString()> source) { m_tempDir = std::move(source); }
    QString tempDir() const;

private:
    struct Entry {
        QPixmap pixmap;
        bool decoded = false;
    };

    bool loadCached(QPixmap* target, const QString& key);
    bool loadCompiled(QPixmap* target, const QString& name);
    bool loadResourceFile(QPixmap* target, const QString& path, const char* format);
    QString interfaceMode() const;

    char m_language = 0;
    QHash<QString, Entry> m_cache;
    QHash<QString, QString> m_css;
    QTranslator* m_translator = nullptr;
    QString m_translationName;
    std::vector<QString>* m_trace = nullptr;
    std::function<QString()> m_mode;
    std::function<QString()> m_tempDir;
};

// The process's repository (null when none).
TImageRepository* imageRepository();
