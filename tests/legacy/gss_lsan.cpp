// The NTLM mechanism (gss-ntlmssp 1.2) loses about 5 KB of OpenSSL objects for every credential
// made from a password (its NT hash fetches MD4 from the legacy provider and never frees it). The
// frames below OpenSSL cannot be unwound cheaply, so OpenSSL's allocations are left out of this
// program's leak report; our own code calls no OpenSSL in process here.
extern "C" const char* __lsan_default_suppressions() { return "leak:gssntlmssp.so\nleak:libcrypto.so\n"; }
