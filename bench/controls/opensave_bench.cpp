// Listing a local folder of 20,000 files into the open/save dialog (the file list cleared and
// filled through the disk manager, each name decoded, under the wait cursor), beside reading the
// same entries through the disk manager alone. The folder is drive C: of a scratch drive table.
// The CTest run (LF_BENCH_QUICK set) lists 2,000 files.
#include "lib_base/diskman.h"
#include "lib_base/fileinfo.h"
#include "platform/serverpath.h"
#include "remote/controls/opensave.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;


int fileCount() { return std::getenv("LF_BENCH_QUICK") ? 2000 : 20000; }

// The scratch folder with its files, made once, as drive C:.
struct Folder {
    std::string path;
    Folder() {
        std::string tmpl = fs::temp_directory_path().string() + "/lf-opensave-bench-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        path = made ? made : "";
        for (int i = 0; i < fileCount(); ++i) std::ofstream(path + "/arquivo" + std::to_string(i) + ".txt");
        platform::DriveTable t;
        t.set("c", path);
        platform::setDriveTable(t);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void DialogListsLocalFolder(benchmark::State& state) {
    folder();
    TRemoteOpenSave dialog(nullptr);
    dialog.configure(QString(), "Textos|*.txt", 1, "C:\\", true, TRemoteOpenSave::FixedDrives, QByteArray());
    for (auto _ : state) {
        dialog.exec_changed_mask(0);  // clears and lists again
        benchmark::DoNotOptimize(dialog.fileList()->count());
    }
    state.counters["files"] = dialog.fileList()->count();
}

void BaselineDiskManagerAlone(benchmark::State& state) {
    folder();
    int count = 0;
    for (auto _ : state) {
        tDiskManLocal disk;
        tFileList list;
        count = disk.Directory("C:\\*.txt", "", list, false);
        benchmark::DoNotOptimize(count);
    }
    state.counters["files"] = count;
}

BENCHMARK(DialogListsLocalFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineDiskManagerAlone)->Unit(benchmark::kMillisecond);

} // namespace
