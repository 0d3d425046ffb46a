#include "legacy/earlierbuild.h"

#include "lib_base/buildvariant.h"

void startEarlierBuild() { setBuildVariant(BuildVariant::R11572); }
