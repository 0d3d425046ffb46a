#pragma once
// Identity of the operating system as the client reports it to the server.

namespace platform {

// Operating-system code of the broker hello and the remote-information answer: 5, "Linux" in the
// server's table of system codes.
constexpr int kOsCodeLinux = 5;

int osVersionCode();

} // namespace platform

namespace platform {

// True when the desktop is used from another machine: SSH_CONNECTION or XRDP_SESSION is set.
bool isRemoteSession();

} // namespace platform
