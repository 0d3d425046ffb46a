#pragma once
// The security settings of the client INI, given to the layers that use them: the TLS settings of
// the connection's section (they reach every TLS connection: the session and the broker's TLS
// switch, the HTTPS clients and the download client) and the "security" section (the key pools of
// the server's user check, the field scrambler's schedule and the archives' password key). Read once at start-up, after the
// client log is open, so that a value that cannot be used is reported there.
//
// Connection section:  secureconnection (1/yes/true/on, 0/no/false/off; the settings reader reads
//                       it, only a value that is no switch is reported here), sslverify (the same
//                       words), sslcafile, sslminversion, sslmaxversion ("1.0" ... "1.3",
//                       empty: no limit), sslciphers (TLS 1.2 and earlier: OpenSSL keeps its
//                       TLS 1.3 suites apart), sslpassphrase
// Section "security":   keypool, ivpool (hexadecimal), scrambleschedule, archivekey (7 bytes in
//                       hexadecimal)
// A key that is missing keeps the built-in default; a value that cannot be used also keeps it and
// writes a WARN line naming the key (never the value of a secret).
class QString;
class TIniSettings;

void applySecuritySettings(TIniSettings& settings, const QString& connectionSection);
