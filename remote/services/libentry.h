/* The one entry point of a library that the server's programs call on the client: exported as
 * "ExecInClientDLL" (or, by older libraries, "EXECINCLIENTDLL"), with the C calling convention.
 * The server's request decides which of the three shapes a call takes; a library is written for
 * the shapes its programs use. Plain C, so that the libraries (the tests' among them) include it
 * as it is. */
#ifndef LF_LIBENTRY_H
#define LF_LIBENTRY_H

#ifdef __cplusplus
extern "C" {
#endif

/* ZR_EXECINDLLRUN and ZR_EXECINDLLRUN2: the input is a NUL-terminated text; the output buffer
 * holds `room` bytes and one more for the terminating NUL, all zero on entry. The result of a
 * ZR_EXECINDLLRUN call is ignored (its output is read as a NUL-terminated text). */
typedef int (*ExecInClientTextEntry)(int procedure, const char* input, char* output, int room);

/* ZR_EXECINDLLRUN3: the input bytes and their count (a NUL follows them); the output buffer holds
 * *outputSize bytes on entry, all zero, and the library sets *outputSize to the bytes it wrote. */
typedef int (*ExecInClientSizedEntry)(int procedure, const char* input, int inputSize, char* output,
                                      int* outputSize);

#define LF_EXECINCLIENT_NAME "ExecInClientDLL"
#define LF_EXECINCLIENT_OLD_NAME "EXECINCLIENTDLL"

#ifdef __cplusplus
}
#endif

#endif
