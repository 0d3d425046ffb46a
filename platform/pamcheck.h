#pragma once
// The check of a user's password against the system's login (PAM). The service names the PAM
// configuration ("login" by default); `configFolder`, when not empty, is the folder that holds
// the service files instead of the system's. The password is never copied beyond the call and
// never logged.
#include <string>

namespace platform {
// True when PAM authenticates the user with the password and the account is valid.
bool checkUserPassword(const std::string& service, const std::string& configFolder, const std::string& user,
                       const std::string& password);
} // namespace platform
