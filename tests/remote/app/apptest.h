#pragma once
// Shared by the application tests: a private scratch folder that stands in for the user's runtime
// and settings folders, a recorder in place of the modal boxes, and an application object built
// from a given argument list.
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct AppEnv {
    std::string dir;
    std::string runtime;   // $XDG_RUNTIME_DIR
    std::string config;    // $XDG_CONFIG_HOME

    AppEnv() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-app-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        dir = made ? made : "";
        runtime = dir + "/run";
        config = dir + "/cfg";
        ::mkdir(runtime.c_str(), 0700);
        ::mkdir(config.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~AppEnv() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The private folder of the brand "lumenfront".
    std::string privateDir() const { return runtime + "/lumenfront/"; }
    std::string socket() const { return dir + "/instance.sock"; }
    std::string iniPath() const { return config + "/lumenfront/lumenfront.ini"; }
    void writeIni(const std::string& text) const {
        std::filesystem::create_directories(config + "/lumenfront");
        std::ofstream(iniPath(), std::ios::binary) << text;
    }
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct BoxRecorder {
    struct Box {
        TBoxKind kind;
        QString title;
        QString text;
    };
    std::vector<Box> boxes;
    int answer = 1;

    BoxRecorder() {
        setBoxShower([this](TBoxKind kind, QWidget*, const QString& title, const QString& text, int, int) {
            boxes.push_back({kind, title, text});
            return answer;
        });
    }
    ~BoxRecorder() { setBoxShower({}); }
};

// An application built from the arguments (the first is the program path).
struct AppHolder {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    int argc = 0;
    std::unique_ptr<TApplication> app;

    AppHolder(std::vector<std::string> args, const std::string& socket) : strings(std::move(args)) {
        for (std::string& s : strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(strings.size());
        app = std::make_unique<TApplication>(argc, argv.data(), QString::fromStdString(socket));
    }
    TApplication* operator->() const { return app.get(); }
    TApplication& operator*() const { return *app; }
};
