#include "lib_base/buildvariant.h"

#include <atomic>

namespace {
// Set once before the threads start; atomic so that a test switching it is still well defined.
std::atomic<BuildVariant> g_variant{BuildVariant::Current};
}  // namespace

void setBuildVariant(BuildVariant variant) { g_variant.store(variant, std::memory_order_relaxed); }
BuildVariant buildVariant() { return g_variant.load(std::memory_order_relaxed); }
