#include "remote/app/securitysettings.h"

#include "remote/app/inisettings.h"

#include "lib/security.h"
#include "lib_base/appseam.h"
#include "lib_base/zrzip.h"
#include "lib_comm/scrambler.h"
#include "lib_comm/sslconfig.h"

#include <QRegularExpression>
#include <QString>

namespace {

void refused(const QString& section, const char* key, const char* why) {
    const QByteArray text = QStringLiteral("\n[WARN ][SETTINGS] [%1] %2: %3; the built-in default stays.\n")
                                .arg(section.toLower(), QLatin1String(key), QLatin1String(why))
                                .toUtf8();
    writeLogWarning(text.constData());
}

} // namespace

void applySecuritySettings(TIniSettings& s, const QString& connection) {
    {
        tWaiting guard(&sslConfigLock());
        tSSLConfig& c = GetSSLConfig();
        // secureconnection itself is read by the settings reader, before the log is open.
        const QString secure = s.readString(connection, QStringLiteral("secureconnection"));
        if (!secure.trimmed().isEmpty() && !parseSwitch(secure))
            refused(connection, "secureconnection", "not a switch (1, yes, true, on or 0, no, false, off)");
        // A spelling that is no switch ("yes" read as a number was 0) must never turn the check off.
        const QString verify = s.readString(connection, QStringLiteral("sslverify"));
        const std::optional<bool> on = parseSwitch(verify);
        if (!verify.trimmed().isEmpty() && !on)
            refused(connection, "sslverify", "not a switch (1, yes, true, on or 0, no, false, off)");
        c.SetVerifyPeer(on.value_or(true));
        const QByteArray caFile = s.readString(connection, QStringLiteral("sslcafile")).toUtf8();
        if (!caFile.isEmpty()) c.SetCAFile(caFile.constData());
        const QString minimum = s.readString(connection, QStringLiteral("sslminversion"), QStringLiteral("1.2"));
        if (!c.SetMinVersion(minimum.toUtf8().constData()))
            refused(connection, "sslminversion", "not a TLS version (1.0, 1.1, 1.2 or 1.3)");
        const QString maximum = s.readString(connection, QStringLiteral("sslmaxversion"));
        if (!c.SetMaxVersion(maximum.toUtf8().constData()))
            refused(connection, "sslmaxversion", "not a TLS version (1.0, 1.1, 1.2 or 1.3)");
        int lo = 0, hi = 0;
        if (!c.VersionRange(&lo, &hi, nullptr)) {
            refused(connection, "sslmaxversion", "below the minimum version");
            c.SetMaxVersion("");
        }
        const QByteArray ciphers = s.readString(connection, QStringLiteral("sslciphers")).toUtf8();
        if (!ciphers.isEmpty()) {
            if (tSSLConfig::CipherListUsable(ciphers.constData()))
                c.SetCipherList(ciphers.constData());
            else
                refused(connection, "sslciphers", "no usable cipher in the list (it governs TLS 1.2 and earlier)");
        }
        const QByteArray phrase = s.readString(connection, QStringLiteral("sslpassphrase")).toUtf8();
        if (!phrase.isEmpty()) c.SetPassPhrase(phrase.constData());
    }

    const QString security = QStringLiteral("security");
    const QByteArray keyPool = s.readString(security, QStringLiteral("keypool")).toUtf8();
    if (!keyPool.isEmpty() && !cryptoKeySettings().SetKeyPoolHex(keyPool.constData()))
        refused(security, "keypool", "not 8192 bytes in hexadecimal");
    const QByteArray ivPool = s.readString(security, QStringLiteral("ivpool")).toUtf8();
    if (!ivPool.isEmpty() && !cryptoKeySettings().SetIVPoolHex(ivPool.constData()))
        refused(security, "ivpool", "not 4096 bytes in hexadecimal");
    const QString archiveKey = s.readString(security, QStringLiteral("archivekey"));
    if (!archiveKey.isEmpty()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{14}$"));
        if (hex.match(archiveKey).hasMatch()) {
            const QByteArray key = QByteArray::fromHex(archiveKey.toLatin1());
            tZRZip::SetScrambleKey(reinterpret_cast<const unsigned char*>(key.constData()), key.size());
        } else {
            refused(security, "archivekey", "not 7 bytes in hexadecimal");
        }
    }
    const QByteArray schedule = s.readString(security, QStringLiteral("scrambleschedule")).toUtf8();
    if (!schedule.isEmpty() && !scrambleSchedule().SetFromText(schedule.constData()))
        refused(security, "scrambleschedule", "not fourteen digits 0-7");
}
