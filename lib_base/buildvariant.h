#pragma once
// Which of the two deliverables this process is. Both programs link the same libraries, compiled
// once; the earlier program (lumenfront-r11572) sets its variant first thing in main, before any
// other code runs, and every place where the earlier build behaves differently asks here. Tests
// set the variant in-process to check both behaviours of one place.
enum class BuildVariant {
    Current,  // lumenfront
    R11572,   // lumenfront-r11572, the earlier build
};

void setBuildVariant(BuildVariant variant);
BuildVariant buildVariant();
inline bool isEarlierBuild() { return buildVariant() == BuildVariant::R11572; }
