#pragma once
// FE codes: the portable error numbers of the file-system layer, the same on every platform of the
// system; the server reads them after its file requests. 0 is success, -1 a failure without a more
// precise code, 2 .. 818 specific errors (texts prefixed "Win : " or "Unix : " by family).

// The FE code of a host error number: a Windows error number (as the platform layer reports it),
// or one of the run-time library's numbers 17 (exists) and 41 (not empty). An unknown number gives
// -1 and the log line "*** hostToFE() cod [%d] called from [%s:%d] unexpected.\n".
int hostToFECode(int hostCode, const char* sourceFile, int sourceLine);

// The text of an FE code; "Unexpected error code" for numbers without one. Never null.
const char* feErrorText(int feCode);
