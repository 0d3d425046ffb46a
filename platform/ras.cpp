#include "platform/ras.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_lock;
std::function<std::unique_ptr<RasService>()> g_loader;

} // namespace

std::unique_ptr<RasService> loadRasService(std::string* why) {
    std::function<std::unique_ptr<RasService>()> loader;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        loader = g_loader;
    }
    if (loader) {
        std::unique_ptr<RasService> service = loader();
        if (!service && why) *why = "the dial-up service could not be loaded";
        return service;
    }
    if (why) *why = "dial-up networking is not available on Linux";
    return nullptr;
}

void setRasServiceLoader(std::function<std::unique_ptr<RasService>()> loader) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_loader = std::move(loader);
}

} // namespace platform
