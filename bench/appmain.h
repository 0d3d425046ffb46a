#pragma once
// The main of the benchmark programs that need the client's own application: a scratch folder of
// the run's own for the runtime and settings folders, the offscreen platform, and one TApplication
// made before the benchmarks run and gone, with the folder, before the program ends. `setUp` runs
// once the application exists, `tearDown` before it goes.
#include "remote/app/tapplication.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline int benchmarkWithApplication(int argc, char** argv, std::vector<std::string> appArgs,
                                    const std::function<void(TApplication&)>& setUp = {},
                                    const std::function<void()>& tearDown = {}) {
    std::string scratch = std::filesystem::temp_directory_path().string() + "/lf-bench-XXXXXX";
    const char* made = ::mkdtemp(scratch.data());
    const std::string dir = made ? made : std::filesystem::temp_directory_path().string();
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<char*> appArgv;
    for (std::string& arg : appArgs) appArgv.push_back(arg.data());
    int appArgc = int(appArgv.size());
    appArgv.push_back(nullptr);
    {
        TApplication application(appArgc, appArgv.data(), QString::fromStdString(dir + "/bench.sock"));
        if (setUp) setUp(application);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (tearDown) tearDown();
    }
    // Only a folder of the run's own goes: without one the shared temporary folder was used.
    if (made) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
