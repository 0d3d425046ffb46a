#include "platform/pamcheck.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Answers PAM's prompts: the password for the hidden prompt, nothing for the rest. PAM frees the
// answers itself (and the modules wipe what they keep).
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!answers) return PAM_BUF_ERR;
    const char* password = static_cast<const char*>(data);
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
            answers[i].resp = ::strdup(style == PAM_PROMPT_ECHO_OFF ? password : "");
            if (!answers[i].resp) {
                for (int k = 0; k < i; ++k) {
                    if (answers[k].resp) {
                        std::memset(answers[k].resp, 0, std::strlen(answers[k].resp));
                        std::free(answers[k].resp);
                    }
                }
                std::free(answers);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

} // namespace

bool checkUserPassword(const std::string& service, const std::string& configFolder, const std::string& user,
                       const std::string& password) {
    if (user.empty()) return false;
    pam_conv conversation{&converse, const_cast<char*>(password.c_str())};
    pam_handle_t* handle = nullptr;
    const std::string name = service.empty() ? std::string("login") : service;
    int rc = configFolder.empty()
                 ? ::pam_start(name.c_str(), user.c_str(), &conversation, &handle)
                 : ::pam_start_confdir(name.c_str(), user.c_str(), &conversation, configFolder.c_str(), &handle);
    if (rc != PAM_SUCCESS) {
        if (handle) ::pam_end(handle, rc);
        return false;
    }
    rc = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS) rc = ::pam_acct_mgmt(handle, PAM_SILENT);
    ::pam_end(handle, rc);
    return rc == PAM_SUCCESS;
}

} // namespace platform
