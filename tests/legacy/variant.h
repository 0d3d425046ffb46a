#pragma once
// The build variant set in-process for one check, so that one place is tried as each deliverable.
#include "lib_base/buildvariant.h"

#include <string>

class ScopedBuildVariant {
public:
    explicit ScopedBuildVariant(BuildVariant variant) : m_before(buildVariant()) { setBuildVariant(variant); }
    ~ScopedBuildVariant() { setBuildVariant(m_before); }
    ScopedBuildVariant(const ScopedBuildVariant&) = delete;
    ScopedBuildVariant& operator=(const ScopedBuildVariant&) = delete;

private:
    BuildVariant m_before;
};

// Both deliverables, later first.
inline constexpr BuildVariant kBothBuilds[] = {BuildVariant::Current, BuildVariant::R11572};

inline std::string buildName(BuildVariant v) { return v == BuildVariant::R11572 ? "lumenfront-r11572" : "lumenfront"; }
