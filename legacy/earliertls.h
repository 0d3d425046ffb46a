#pragma once
// The earlier build's TLS set-up, in place of this build's for every TLS connection of the process
// (the session's and the HTTPS requests'): its settings know three protocol flags only (SSL2, SSL3
// and TLS1, the last for TLS 1.0), the server's settings message turns TLS 1.0 on or off by the
// lowest bit of its TLS value, and the log lines read as that build wrote them.
//
// OpenSSL 3 has neither SSL 2 nor SSL 3, so the flags become a range of TLS versions within the
// settings' minimum and maximum ("sslminversion", "sslmaxversion"):
//   SSL2 and SSL3 on        any version, TLS 1.0 only with TLS1 on (that build's negotiating method)
//   SSL2 alone / SSL3 alone fails with a log line: the only protocol asked for does not exist
//   TLS1 alone              TLS 1.0 only (refused unless the settings allow TLS 1.0)
//   none                    TLS 1.1 and newer
// Until the server sends its settings no flag is on: TLS 1.2 and newer by default.
// Server names, certificate checks and the TLS close before the socket closes are this build's.

// Installs the earlier set-up; it serves while the process runs as the earlier build.
void installEarlierTls();
