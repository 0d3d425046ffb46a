#pragma once
// The one bound of the tests' waits for the client under test, without Qt (the test server uses it).
#include <chrono>

// The bound of a wait for what the client does in its own time (a form shown, an answer taken up, its
// connection made): a sanitizer build on a loaded machine may take many times what it takes on a
// quiet one. The wait ends as soon as its condition holds, so the bound costs a passing run nothing.
inline constexpr std::chrono::seconds kClientLimit{60};
