#include "windowstest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

struct AppOwner {
    std::string dir;
    std::string program = "/opt/lf/lumenfront";
    std::string noInstance = "-m";
    char* argv[3] = {program.data(), noInstance.data(), nullptr};
    int argc = 2;
    std::unique_ptr<TApplication> app;
    AppOwner() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-win-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        dir = made ? made : "/tmp";
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        app = std::make_unique<TApplication>(argc, argv, QString::fromStdString(dir + "/instance.sock"));
    }
    ~AppOwner() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

AppOwner*& owner() {
    static AppOwner* o = nullptr;
    return o;
}

// Deletes the application when the tests are over (before static destruction).
struct AppEnvironment : ::testing::Environment {
    void TearDown() override {
        delete owner();
        owner() = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

TApplication& testApp() {
    if (!owner()) owner() = new AppOwner;
    return *owner()->app;
}
