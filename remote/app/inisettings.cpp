#include "remote/app/inisettings.h"

#include "lib_base/bounds.h"
#include "lib_base/inifile.h"
#include "lib_base/stringlist.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

// ---- IniTextFile ----

IniTextFile::IniTextFile(const QString& fileName, bool readOnly) : m_fileName(fileName), m_readOnly(readOnly) {
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("could not open for reading `%s'", qPrintable(fileName));
        return;
    }
    parse(file.readAll());
}

IniTextFile::~IniTextFile() {
    if (!m_readOnly && m_dirty && !m_fileName.isEmpty()) save();
}

void IniTextFile::parse(const QByteArray& content) {
    const QString all = QString::fromUtf8(content);
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('['))) {
            int end = line.indexOf(QLatin1Char(']'));
            QString name = (end < 0 ? line.mid(1) : line.mid(1, end - 1)).trimmed().toLower();
            if (name.isEmpty()) continue;
            m_sections[name];            // a repeated section keeps what was read so far
            m_current = name;
            m_hasCurrent = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (!m_hasCurrent) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        m_sections[m_current][key] = line.mid(eq + 1).trimmed();
    }
}

QByteArray IniTextFile::text() const {
    QByteArray out;
    bool first = true;
    for (const auto& [name, keys] : m_sections) {
        if (!first) out += "\r\n";
        first = false;
        out += '[' + name.toUtf8() + "]\r\n";
        for (const auto& [key, value] : keys) out += key.toUtf8() + " = " + value.toUtf8() + "\r\n";
    }
    return out;
}

namespace {

// Writes `text` into a new file beside `path` (mode 0600 before any byte is written) and renames it
// over `path`: the old file stays whole until the new one is complete, without waiting for the disk.
bool replaceWithoutSync(const QString& path, const QByteArray& text) {
    const std::string target = QFile::encodeName(path).toStdString();
    platform::ReplacementFile file;
    const bool ok = platform::openLocalReplacement(target, file) && ::fchmod(file.fd, 0600) == 0 &&
                    platform::writeFile(file.fd, text.constData(), size_t(text.size())) == text.size() &&
                    platform::commitLocalReplacement(file, target);
    if (!ok) platform::discardReplacement(file);
    return ok;
}

} // namespace

bool IniTextFile::save(const QString& newName, Durability durability) {
    if (m_readOnly) return false;
    if (!newName.isEmpty()) m_fileName = newName;
    bool ok = false;
    if (durability == Durability::Scratch) {
        ok = replaceWithoutSync(m_fileName, text());
    } else {
        QSaveFile file(m_fileName);
        ok = file.open(QIODevice::WriteOnly);
        if (ok) {
            const QByteArray all = text();
            ok = file.write(all) == all.size();
            ok = ok && file.commit();
            if (!ok) file.cancelWriting();
        }
    }
    if (ok) m_dirty = false;
    if (!ok) {
        qWarning("could not open for writing `%s'", qPrintable(m_fileName));
        m_hasCurrent = false;
        m_current.clear();
    }
    return ok;
}

void IniTextFile::setSection(const QString& name) {
    m_current = name.toLower();
    m_hasCurrent = true;
    if (m_sections.find(m_current) == m_sections.end()) {
        m_sections[m_current];
        m_dirty = true;
    }
}

void IniTextFile::setValue(const QString& key, const QString& value) {
    if (!m_hasCurrent) return;
    m_sections[m_current][key.toLower()] = value;
    m_dirty = true;
}

void IniTextFile::setValue(const QString& key, int value) { setValue(key, QString::number(value)); }

const std::map<QString, QString>* IniTextFile::currentKeys() const {
    if (!m_hasCurrent) return nullptr;
    auto it = m_sections.find(m_current);
    return it == m_sections.end() ? nullptr : &it->second;
}

QString IniTextFile::value(const QString& key, const QString& defaultValue) const {
    const auto* keys = currentKeys();
    if (!keys) return defaultValue;
    auto it = keys->find(key.toLower());
    return it == keys->end() ? defaultValue : it->second;
}

long long leadingInteger(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    errno = 0;
    long long v = std::strtoll(bytes.constData(), nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return v;
}

std::optional<bool> parseSwitch(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("yes") || word == QLatin1String("true") ||
        word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("no") || word == QLatin1String("false") ||
        word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

int IniTextFile::intValue(const QString& key, int defaultValue) const {
    const QString text = value(key);
    if (text.isEmpty()) return defaultValue;
    return static_cast<int>(leadingInteger(text));
}

bool IniTextFile::boolValue(const QString& key, bool defaultValue) const {
    const QString text = value(key);
    if (text.isEmpty()) return defaultValue;
    return leadingInteger(text) != 0;
}

double IniTextFile::floatValue(const QString& key, double defaultValue) const {
    const QString text = value(key);
    if (text.isEmpty()) return defaultValue;
    bool ok = false;
    double v = text.toDouble(&ok);   // C locale: "1.5"
    return ok ? v : 0.0;
}

QStringList IniTextFile::keys() const {
    QStringList out;
    if (const auto* k = currentKeys())
        for (const auto& [key, value] : *k) out << key;
    return out;
}

// ---- checksum ----

quint16 crc16X25(const QByteArray& data) { return qChecksum(QByteArrayView(data), Qt::ChecksumIso3309); }

// ---- TIniPlace ----

QString TIniPlace::iniFileNameFor(bool brandWords, bool brandB, const QString& prefix) {
    if (brandWords) return brandB ? QStringLiteral("lumenfront.ini") : QStringLiteral("dariveriraredid.ini");
    return prefix + QStringLiteral("rmt.ini");
}

QString TIniPlace::userConfigDir(const QString& iniFileName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    QString name = iniFileName;
    if (name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) name.chop(4);
    return base + QLatin1Char('/') + name;
}

QString TIniPlace::clientIniPath() const {
    const QString beside = appDir + QLatin1Char('/') + iniFileName;
    if (!appDir.isEmpty() && QFileInfo::exists(beside)) return beside;
    return configDir + QLatin1Char('/') + iniFileName;
}

// ---- TIniSettings ----

TIniSettings::TIniSettings(const TIniPlace& place) : m_place(place) {}

TIniSettings::~TIniSettings() {
    if (m_writeChecksumOnExit && !m_userPath.isEmpty() && QFileInfo::exists(m_clientIniPath)) {
        if (IniTextFile* user = openUserFile()) {
            user->setSection(QStringLiteral("ini_settings"));
            user->setValue(QStringLiteral("checksum"), settingsChecksum());
            if (user->save()) QFile::setPermissions(m_userPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    m_user.reset();
    m_reading.reset();
}

bool TIniSettings::findIniFile() {
    m_clientIniPath = m_place.clientIniPath();
    if (!QFileInfo::exists(m_clientIniPath)) return false;
    m_checksumDone = false;
    QString name = QFileInfo(m_clientIniPath).fileName();
    QString user = m_place.userName;
    user.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QStringLiteral(".ini"), QStringLiteral("_user_%1_%2.ini").arg(user).arg(settingsChecksum()));
    QString dir = m_place.tempDir;
    if (dir.isEmpty()) {
        m_userPath = QDir::homePath() + QStringLiteral("/.") + name;
    } else {
        if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
        m_userPath = dir + name;
    }
    return true;
}

quint16 TIniSettings::settingsChecksum() {
    if (!m_checksumDone) {
        const QDateTime modified = QFileInfo(m_clientIniPath).lastModified();
        const QString input = m_place.appDir + m_place.brandPrefix + modified.toString(Qt::ISODateWithMs);
        m_checksum = crc16X25(input.toUtf8());
        m_checksumDone = true;
    }
    return m_checksum;
}

void TIniSettings::removeOtherCopies() {
    // Every change of the client INI changes the checksum in the copy's name: the copies of the
    // earlier checksums (each holding the pass phrase and the keys) go, and so does a stale copy
    // under the current name, which a plain copy would not replace.
    const QFileInfo current(m_userPath);
    // The name up to the checksum: "<name>_user_<login>_".
    const QString stem = current.fileName().left(current.fileName().lastIndexOf(QLatin1Char('_')) + 1);
    if (stem.isEmpty()) return;
    const QDir dir = current.absoluteDir();
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(stem)) continue;
        const QString middle = name.mid(stem.size(), name.size() - stem.size() - 4);
        bool digits = !middle.isEmpty();
        for (QChar c : middle) digits = digits && c.isDigit();
        if (!digits) continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // Only the user's own plain files: a link or someone else's file is left alone.
        if (info.isSymLink() || !platform::ownedByUser(path.toStdString())) continue;
        QFile::remove(path);
    }
}

bool TIniSettings::userFileIsForeign() const {
    // A file at the copy's name that belongs to someone else is left alone.
    return QFileInfo::exists(m_userPath) && !platform::ownedByUser(m_userPath.toStdString());
}

IniTextFile* TIniSettings::openUserFile() {
    if (m_userPath.isEmpty()) return nullptr;
    if (userFileIsForeign()) return nullptr;
    if (!m_user) m_user = std::make_unique<IniTextFile>(m_userPath, false);
    return m_user.get();
}

bool TIniSettings::load(bool reload) {
    if (reload) m_reading.reset();
    else if (m_reading) return true;
    if (m_clientIniPath.isEmpty() || !QFileInfo::exists(m_clientIniPath)) {
        m_reading.reset();
        return false;
    }
    if (!m_userPath.isEmpty() && QFileInfo::exists(m_userPath) && platform::ownedByUser(m_userPath.toStdString())) {
        auto copy = std::make_unique<IniTextFile>(m_userPath, true);
        copy->setSection(QStringLiteral("ini_settings"));
        const int stored = copy->intValue(QStringLiteral("checksum"), 0);
        if (stored != 0 && static_cast<quint16>(stored) == settingsChecksum()) {
            m_reading = std::move(copy);
            return true;
        }
    }
    m_reading = std::make_unique<IniTextFile>(m_clientIniPath, true);
    m_user.reset();
    if (!m_userPath.isEmpty()) {
        removeOtherCopies();
        // The user's copy: the client INI as read, with its checksum. It is made again whenever
        // it is missing or stale, so it is not waited for on the disk. A file there that is not
        // ours is left alone.
        if (!userFileIsForeign()) {
            IniTextFile copy(QString(), false);
            copy.parse(m_reading->text());
            copy.setSection(QStringLiteral("ini_settings"));
            copy.setValue(QStringLiteral("checksum"), settingsChecksum());
            copy.save(m_userPath, IniTextFile::Durability::Scratch);  // 0600 from its first byte
        }
    }
    return true;
}

QString TIniSettings::readString(const QString& section, const QString& key, const QString& defaultValue) {
    if (!load()) return defaultValue;
    m_reading->setSection(section);
    return m_reading->value(key, defaultValue);
}

int TIniSettings::readInt(const QString& section, const QString& key, int defaultValue) {
    if (!load()) return defaultValue;
    m_reading->setSection(section);
    return m_reading->intValue(key, defaultValue);
}

double TIniSettings::readFloat(const QString& section, const QString& key, double defaultValue) {
    if (!load()) return defaultValue;
    m_reading->setSection(section);
    return m_reading->floatValue(key, defaultValue);
}

bool TIniSettings::readBool(const QString& section, const QString& key, bool defaultValue) {
    if (!load()) return defaultValue;
    m_reading->setSection(section);
    return m_reading->boolValue(key, defaultValue);
}

bool TIniSettings::readSwitch(const QString& section, const QString& key, bool defaultValue) {
    return parseSwitch(readString(section, key)).value_or(defaultValue);
}

bool TIniSettings::hasKey(const QString& section, const QString& key) {
    if (!load()) return false;
    m_reading->setSection(section);
    return m_reading->keys().contains(key.toLower());
}

QStringList TIniSettings::sectionKeys(const QString& section) {
    if (!load()) return {};
    m_reading->setSection(section);
    return m_reading->keys();
}

bool TIniSettings::writeUserValue(const QString& section, const QString& key, const QString& value) {
    load();
    IniTextFile* user = openUserFile();
    if (!user) return false;
    user->setSection(section);
    user->setValue(key, value);
    return closeUserFile();
}

bool TIniSettings::closeUserFile() {
    bool ok = true;
    if (m_user) ok = m_user->save();
    if (m_user && ok) QFile::setPermissions(m_userPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_user.reset();
    m_reading.reset();
    return ok;
}

bool TIniSettings::writeProfileString(const QString& file, const QString& section, const QString& key,
                                      const QString& value) {
    if (file.isEmpty()) return writeUserValue(section, key, value);
    IniTextFile ini(file, false);
    ini.setSection(section);
    ini.setValue(key, value);
    const bool ok = ini.save();
    if (QFileInfo(file).absoluteFilePath() == QFileInfo(m_clientIniPath).absoluteFilePath()) m_reading.reset();
    return ok;
}

namespace {
// Reads again and again until the wait has run out; `readOnce` does one read. The wait is the
// server's: bounded, and measured on the clock as well, so that pauses that take longer than
// asked (the window repainting meanwhile) never stretch it. A negative wait reads once, as 0 does:
// the server asks for the value, and the default would stand for a value the file has.
template <class Read>
void repeatRead(int waitMs, Read readOnce, const TIniSettings::ReadPause& pause) {
    const int wait = lfbounds::within(waitMs, 0, lfbounds::kMaxProfileWaitMs, "TIniSettings", "profile read wait");
    QElapsedTimer clock;
    clock.start();
    for (int remaining = wait; remaining >= 0; remaining -= 5) {
        readOnce();
        if (clock.elapsed() >= wait) break;
        if (remaining >= 6) {
            if (!pause) QThread::msleep(5);
            else if (!pause(5)) break;
        }
    }
}

// A named INI file read afresh, with the section selected.
std::unique_ptr<IniTextFile> openProfile(const QString& file, const QString& section) {
    auto ini = std::make_unique<IniTextFile>(file, true);
    ini->setSection(section);
    return ini;
}
} // namespace

void TIniSettings::getProfileString(const QString& file, const QString& section, const QString& key,
                                    const QString& defaultValue, int waitMs, QString& result,
                                    const ReadPause& pause) {
    repeatRead(waitMs, [&] {
        result = file.isEmpty() ? readString(section, key, defaultValue)
                                : openProfile(file, section)->value(key, defaultValue);
    }, pause);
}

void TIniSettings::getProfileInt(const QString& file, const QString& section, const QString& key, int defaultValue,
                                 int waitMs, int& result, const ReadPause& pause) {
    repeatRead(waitMs, [&] {
        result = file.isEmpty() ? readInt(section, key, defaultValue)
                                : openProfile(file, section)->intValue(key, defaultValue);
    }, pause);
}

QStringList TIniSettings::getSections(const QString& file) {
    QStringList out;
    tIniFile ini(file.toLocal8Bit().constData(), nullptr);
    tStringList names;
    ini.GetSections(names);
    for (const char* name : names) out << QString::fromUtf8(name);
    return out;
}

void TIniSettings::deleteUserFile() {
    if (m_userPath.isEmpty() || !QFileInfo::exists(m_userPath)) return;
    m_writeChecksumOnExit = false;
    m_user.reset();
    QFile::remove(m_userPath);
}
