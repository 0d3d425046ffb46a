// The earlier build's NTLM check as the session's credential test.
#include "legacy/ntlmcheck.h"

#include "lib_base/stringz.h"
#include "remote/app/inisettings.h"
#include "remote/app/tapplication.h"
#include "remote/session/environment.h"

namespace {

QString securitySetting(const char* key, const QString& fallback) {
    TApplication* app = application();
    TIniSettings* s = app ? app->iniSettings() : nullptr;
    return s ? s->readString(QStringLiteral("security"), QString::fromLatin1(key), fallback) : fallback;
}

} // namespace

void installNtlmUserCheck() {
    setCredentialTest([](const std::string& name, const std::string& password) {
        NtlmCheckSettings settings;
        settings.userFile = securitySetting("ntlmuserfile", QString()).trimmed().toStdString();
        settings.guestNames.clear();
        for (const QString& guest : securitySetting("guestaccounts", QStringLiteral("guest")).split(QLatin1Char(',')))
            if (!guest.trimmed().isEmpty()) settings.guestNames.push_back(guest.trimmed().toStdString());
        // the diagnostic stays here: it has gone to the client log already
        tString diagnostic;
        return checkUserSspi(std::string(), name, password, diagnostic, settings);
    });
}
