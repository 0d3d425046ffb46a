// A stand-in for the GSSAPI library whose contexts never tell who authenticated: it links the real
// library, so every other entry point looked up through it is the real one, and answers
// gss_inquire_context with a failure.
#include <gssapi/gssapi.h>

extern "C" __attribute__((visibility("default"))) OM_uint32
gss_inquire_context(OM_uint32* minor, gss_ctx_id_t, gss_name_t*, gss_name_t*, OM_uint32*, gss_OID*, OM_uint32*,
                    int*, int*) {
    if (minor) *minor = 0;
    return GSS_S_FAILURE;
}
