#pragma once
// The single sign-on helper: the computer name that a single sign-on library installed on the
// machine reports, for the server's computer-name request. The library ("singlesign", looked up
// as libsinglesign.so / singlesign.so) is not part of the client; it is loaded at the moment of
// the request and asked through its export "SSGetComputerName":
//     int SSGetComputerName(char* buffer);   // 1024-byte buffer holding an empty text
// which writes the name and returns the number of characters written (0 or less: no name).
#include <QString>

#include <string>

// The name, empty when the library or its export is missing or the call reports nothing. In the
// application mode (bit 7 of the application's second flags byte) the library is taken only from
// the application folder; otherwise the application folder first, then the normal search.
QString singleSignName();

// The same with the library named (tests, and callers that know where the library is).
QString singleSignNameFrom(const std::string& library);
