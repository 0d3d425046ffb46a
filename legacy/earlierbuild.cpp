#include "legacy/earlierbuild.h"

#include "legacy/ntlmcheck.h"
#include "lib_base/buildvariant.h"

void startEarlierBuild() {
    setBuildVariant(BuildVariant::R11572);
    // its user check is the in-process NTLM handshake, not PAM
    installNtlmUserCheck();
}
