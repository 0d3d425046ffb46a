#pragma once
// The tables behind the file-system error codes (fserror.h): host code -> FE code, ascending by
// host code, and the text of every FE code.

struct HostFECode {
    int host;
    int fe;
};

constexpr int kHostToFECount = 683;
constexpr int kFETextCount = 820;  // FE codes -1 .. 818

extern const HostFECode kHostToFE[kHostToFECount];
extern const char* const kFEText[kFETextCount];
