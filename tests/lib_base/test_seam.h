#pragma once
// A stand-in for the application object: settable flags, a private scratch folder as the temporary
// folder, and an optional client log. Registers itself for its lifetime.
#include "lib_base/appseam.h"
#include "lib_base/logging.h"
#include "lib_base/stringz.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <ostream>
#include <string>

class TestSeam : public TApplicationSeam {
public:
    unsigned char flagsA = 0;
    unsigned char flagsB = 0;
    int language = 0;
    char letter = 'L';
    std::string dir;
    std::unique_ptr<TLogFile> log;

    TestSeam() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lf-base-XXXXXX").string();
        if (char* made = ::mkdtemp(tmpl.data())) dir = std::string(made) + "/";
        setAppSeam(this);
    }
    ~TestSeam() override {
        log.reset();
        setAppSeam(nullptr);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // Creates the client log in the scratch folder (threshold as given) and enables it.
    TLogFile& openLog(int64_t maxSize = 5 * 1048576) {
        log = std::make_unique<TLogFile>();
        log->SetMaxSize(maxSize);
        log->Open(true);
        return *log;
    }

    unsigned char flags() const override { return flagsA; }
    unsigned char brandFlags() const override { return flagsB; }
    int programLanguage() const override { return language; }
    std::string getTempDir(bool) override { return dir; }
    TLogFile* clientLog() override { return log.get(); }
    std::string applyBrandNames(const std::string& text) const override {
        if (!(flagsB & appflags::BrandBuild)) return text;
        std::string out = text;
        for (size_t p = out.find("Velmoran Derazu"); p != std::string::npos; p = out.find("Velmoran Derazu"))
            out.replace(p, 15, "KORVA Lumenfront");
        return out;
    }
    char brandLetter() const override { return letter; }
};

// Readable test failure output for strings.
inline void PrintTo(const tString& s, std::ostream* out) { *out << '"' << s.c_str() << '"'; }

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
