// Unpacking an archive member (tZRZip::ExtractAll: the member read from the archive, inflated and
// written to its target through the replacement file) beside `gzip -dc` of the same member into a
// file, in the same run. The member is a plain gzip stream, so both read the same bytes and write
// the same file. The data is text-like (records of a business file), made once per run.
//
// The size is LF_ARCHIVE_MIB mebibytes of unpacked data: 4 by default (the short run under CTest);
// the measurement asked for is LF_ARCHIVE_MIB=100:
//     LF_ARCHIVE_MIB=100 bench_lib_base --benchmark_filter=Unpack
#include "lib_base/zrzip.h"
#include "platform/serverpath.h"
#include "tests/support/childproc.h"
#include "tests/support/ci.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>
#include <string>

namespace {

namespace fs = std::filesystem;

// The scratch folder (drive C: of the server paths), the archive and the member as a .gz file.
class Fixture {
public:
    static Fixture& get() {
        static Fixture f;
        return f;
    }
    std::string dir, error;
    int64_t bytes = 0;

private:
    Fixture() {
        const char* mib = std::getenv("LF_ARCHIVE_MIB");
        bytes = static_cast<int64_t>(mib && std::atoi(mib) > 0 ? std::atoi(mib) : 4) * 1048576;
        std::string tmpl = (fs::temp_directory_path() / "lf-archive-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            error = "no scratch folder";
            return;
        }
        dir = tmpl;
        platform::DriveTable table;
        table.set("c", dir);
        platform::setDriveTable(table);
        {
            std::ofstream out(dir + "/dados.txt", std::ios::binary);
            std::mt19937 random(12345);
            char line[160];
            for (int64_t written = 0; written < bytes;) {
                const int n = std::snprintf(line, sizeof line, "%010lld;CLIENTE %06u;FILIAL %02u;VALOR %10u.%02u;%s\r\n",
                                            static_cast<long long>(written), unsigned(random() % 1000000),
                                            unsigned(random() % 50), unsigned(random() % 100000000),
                                            unsigned(random() % 100),
                                            random() % 3 ? "PAGO" : "EM ABERTO");
                const int64_t take = std::min<int64_t>(n, bytes - written);
                out.write(line, take);
                written += take;
            }
        }
        tZRZip writer("c:\\dados.zrz", "", true);
        if (!writer.AddFile("", "c:\\dados.txt", false, true) || !writer.Write()) {
            error = "could not write the archive";
            return;
        }
        // The member alone: from offset 8 to the directory.
        std::ifstream in(dir + "/dados.zrz", std::ios::binary);
        std::string archive((std::istreambuf_iterator<char>(in)), {});
        uint32_t directory = 0;
        std::memcpy(&directory, archive.data() + archive.size() - 4, 4);
        std::ofstream(dir + "/dados.gz", std::ios::binary) << archive.substr(8, archive.size() - 4 - directory - 8);
        fs::remove(dir + "/dados.txt");
    }
    ~Fixture() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void BM_UnpackArchive(benchmark::State& state) {
    Fixture& f = Fixture::get();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        tZRZip archive("c:\\dados.zrz", "", true);
        if (!archive.ExtractAll("c:\\out")) {
            state.SkipWithError("unpacking failed");
            break;
        }
    }
    if (fs::file_size(f.dir + "/out/dados.txt") != static_cast<uintmax_t>(f.bytes))
        state.SkipWithError("the unpacked file has the wrong size");
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.SetLabel(std::to_string(f.bytes / 1048576) + " MiB unpacked");
}
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the gzip program unpacking the same member into a file (its time includes
// starting the process).
void BM_UnpackGzipDc(benchmark::State& state) {
    Fixture& f = Fixture::get();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string target = f.dir + "/gzip-out.txt";
    for (auto _ : state) {
        if (childproc::run({"gzip", "-dc", f.dir + "/dados.gz"}, target, "", 300000) != 0) {
            // gzip's messages went into the target file with its output
            std::ifstream in(target, std::ios::binary);
            std::string said(512, '\0');
            in.read(said.data(), static_cast<std::streamsize>(said.size()));
            said.resize(static_cast<size_t>(in.gcount()));
            lftest::peerUnavailable(state, "gzip -dc failed: " + said);
            break;
        }
    }
    if (fs::file_size(target) != static_cast<uintmax_t>(f.bytes)) state.SkipWithError("gzip wrote the wrong size");
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.SetLabel(std::to_string(f.bytes / 1048576) + " MiB unpacked");
}
BENCHMARK(BM_UnpackGzipDc)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
