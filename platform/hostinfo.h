#pragma once
// Who and where: the login name, the computer name and the check of host names that are handed
// to system programs.
#include <cstddef>
#include <string>

namespace platform {

// The login name of the effective user; empty when the user has no entry.
std::string userName();

// The system call that reads the computer name (gethostname); replaceable for tests.
using HostNameQuery = int (*)(char* buffer, size_t size);

// The computer name, cut at the first "."; empty when the query fails or gives nothing.
std::string hostName(HostNameQuery query = nullptr);

// True when the text is an IPv4 or IPv6 address, or a host name of letters, digits, '-' and '.'
// (labels of 1 to 63 characters that neither begin nor end with '-', 253 characters at most).
// Anything else - in particular a text beginning with '-', which a program would read as an
// option - is refused.
bool validHostName(const std::string& host);

} // namespace platform
