#include "legacy/earlierbuild.h"

#include "legacy/earlierhttp.h"
#include "legacy/earliertls.h"
#include "legacy/ntlmcheck.h"
#include "lib_base/buildvariant.h"

void startEarlierBuild() {
    setBuildVariant(BuildVariant::R11572);
    // its user check is the in-process NTLM handshake, not PAM
    installNtlmUserCheck();
    // its TLS set-up for every TLS connection, and its own clients of the HTTPS requests
    installEarlierTls();
    installEarlierHttpClients();
}
