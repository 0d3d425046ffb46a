#pragma once
// The earlier build's start: the first call of its main, before anything else runs.

// Makes this process the earlier build (lib_base/buildvariant.h), so that every layer takes that
// build's behaviour from here on, and sets up what only that build has.
void startEarlierBuild();
