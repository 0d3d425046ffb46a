#include "windowstest.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

TApplication& testApp() {
    static std::string dir = [] {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-win-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        std::string d = made ? made : "/tmp";
        ::setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        return d;
    }();
    static std::string program = "/opt/lf/lumenfront";
    static std::string noInstance = "-m";
    static char* argv[] = {program.data(), noInstance.data(), nullptr};
    static int argc = 2;
    static TApplication* app = new TApplication(argc, argv, QString::fromStdString(dir + "/instance.sock"));
    return *app;
}
