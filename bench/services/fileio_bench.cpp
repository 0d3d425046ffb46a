// The file manager's transfers, each through a real loopback session against the test server (the
// server sends ZR_FILEWRITE / ZR_FILEREAD blocks and waits for every answer), beside a plain
// read/write copy of the same file in the same block size; ZR_CHKSUM32 of a file beside zlib's
// crc32 over the same bytes, read in pieces. Every baseline runs in the same program run.
//
// Sizes: LF_FILEIO_MIB mebibytes for the transfers (4 by default: the short run under CTest) and
// LF_CHECKSUM_MIB for the checksum (8 by default). The measurement asked for:
//     LF_FILEIO_MIB=64 LF_CHECKSUM_MIB=256 bench_services
#include "remote/services/registration.h"
#include "sessiontest.h"
#include "tests/support/wirecodes.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace f = ts::f;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


int64_t mib(const char* variable, int fallback) {
    const char* v = std::getenv(variable);
    return static_cast<int64_t>(v && std::atoi(v) > 0 ? std::atoi(v) : fallback) * 1048576;
}

// The scratch folder with the source file of the transfers and the file of the checksum.
struct Files {
    static Files& get() {
        static Files files;
        return files;
    }
    fs::path dir = fs::temp_directory_path() / ("lf-services-bench-" + std::to_string(::getpid()));
    int64_t transfer = mib("LF_FILEIO_MIB", 4), checksum = mib("LF_CHECKSUM_MIB", 8);
    std::string source() const { return (dir / "origem.bin").string(); }
    std::string big() const { return (dir / "grande.bin").string(); }
    std::string target(const char* name) const { return (dir / name).string(); }

private:
    Files() {
        fs::create_directories(dir);
        std::mt19937 random(4711);
        auto fill = [&](const std::string& path, int64_t bytes) {
            std::ofstream out(path, std::ios::binary);
            std::vector<uint32_t> block(1 << 16);
            for (int64_t written = 0; written < bytes; written += block.size() * 4) {
                for (uint32_t& w : block) w = random();
                out.write(reinterpret_cast<const char*>(block.data()),
                          static_cast<std::streamsize>(std::min<int64_t>(bytes - written, block.size() * 4)));
            }
        };
        fill(source(), transfer);
        fill(big(), checksum);
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// One session; `work` runs on the server's side after the client's announcement and returns the
// seconds it measured (negative on failure).
double throughSession(const std::function<double(ts::Session&)>& work) {
    registerServiceHooks();
    std::atomic<bool> done{false};
    double seconds = -1;
    ts::Script script;
    script.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(120000ms);
    script.call("transfer", [&](ts::Session& s) {
        s.next();
        seconds = work(s);
        done = true;
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        while (s.nextOrClose()) {
        }
    });
    ts::Server server(std::move(script));
    server.start();
    {
        SessionClient client(server.port());
        pumpUntil([&] { return done.load() && client.ended(); }, 300s);
    }
    const ts::Result r = server.wait(10s);
    if (!r.ok) std::fprintf(stderr, "%s\n", r.text().c_str());
    return r.ok ? seconds : -1;
}

// Sends one request and returns the answer's fields.
std::vector<ts::Field> ask(ts::Session& s, uint16_t code, std::vector<ts::Field> fields, const char* kinds) {
    s.sendPack({{1, code, std::move(fields)}});
    const ts::Received r = s.next();
    return ts::decodeFields(r.body, ts::parseKinds(kinds));
}

void report(benchmark::State& state, double seconds, int64_t bytes, const char* what) {
    if (seconds <= 0) {
        state.SkipWithError("the transfer failed");
        return;
    }
    state.SetIterationTime(seconds);
    const double rate = static_cast<double>(bytes) / 1048576.0 / seconds;
    state.counters["MiB/s"] = rate;
    std::printf("%s: %.1f MiB in %.3f s, %.1f MiB/s\n", what, static_cast<double>(bytes) / 1048576.0, seconds, rate);
}

void SessionFileWrite(benchmark::State& state) {
    Files& files = Files::get();
    const int block = static_cast<int>(state.range(0));
    std::string source;
    {
        std::ifstream in(files.source(), std::ios::binary);
        source.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (auto _ : state) {
        const double seconds = throughSession([&](ts::Session& s) {
            const auto start = Clock::now();
            const int64_t handle =
                ask(s, wire::ZR_FILECREATE,
                    {f::String(files.target("escrito.bin")), f::Int(0), f::Boolean(false)}, "HandleF")[0]
                    .integer;
            for (size_t at = 0; at < source.size(); at += block)
                if (ask(s, wire::ZR_FILEWRITE,
                        {f::HandleF(handle), f::BinaryBuffer(source.substr(at, block))}, "Int")[0]
                        .integer <= 0)
                    return -1.0;
            ask(s, wire::ZR_FILECLOSE, {f::HandleF(handle)}, "Boolean");
            return std::chrono::duration<double>(Clock::now() - start).count();
        });
        report(state, seconds, files.transfer, "ZR_FILEWRITE through the session");
    }
}
BENCHMARK(SessionFileWrite)->Arg(64 * 1024)->Arg(1024 * 1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void SessionFileRead(benchmark::State& state) {
    Files& files = Files::get();
    const int block = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double seconds = throughSession([&](ts::Session& s) {
            const auto start = Clock::now();
            const int64_t handle =
                ask(s, wire::ZR_FILEOPEN,
                    {f::String(files.source()), f::Int(0), f::String("NULL"), f::Boolean(false)},
                    "HandleF")[0]
                    .integer;
            int64_t total = 0;
            for (;;) {
                const auto answer =
                    ask(s, wire::ZR_FILEREAD, {f::HandleF(handle), f::Int(block)}, "Int BinaryBuffer");
                if (answer[0].integer <= 0) break;
                total += answer[0].integer;
            }
            ask(s, wire::ZR_FILECLOSE, {f::HandleF(handle)}, "Boolean");
            return total == files.transfer ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
        });
        report(state, seconds, files.transfer, "ZR_FILEREAD through the session");
    }
}
BENCHMARK(SessionFileRead)->Arg(64 * 1024)->Arg(1024 * 1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: a plain read/write copy of the same file in the same block size.
void PlainCopy(benchmark::State& state) {
    Files& files = Files::get();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        const int in = ::open(files.source().c_str(), O_RDONLY);
        const int out = ::open(files.target("copia.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int64_t total = 0;
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0; total += n)
            if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) break;
        ::close(in);
        ::close(out);
        report(state, total == files.transfer ? std::chrono::duration<double>(Clock::now() - start).count() : -1,
               files.transfer, "plain read/write copy");
    }
}
BENCHMARK(PlainCopy)->Arg(64 * 1024)->Arg(1024 * 1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void SessionChecksum(benchmark::State& state) {
    Files& files = Files::get();
    for (auto _ : state) {
        uint32_t crc = 0;
        const double seconds = throughSession([&](ts::Session& s) {
            const int64_t handle =
                ask(s, wire::ZR_FILEOPEN,
                    {f::String(files.big()), f::Int(0), f::String("NULL"), f::Boolean(false)}, "HandleF")[0]
                    .integer;
            const auto start = Clock::now();
            crc = static_cast<uint32_t>(ask(s, wire::ZR_CHKSUM32, {f::HandleF(handle)}, "Uint")[0].integer);
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            ask(s, wire::ZR_FILECLOSE, {f::HandleF(handle)}, "Boolean");
            return took;
        });
        state.counters["crc"] = crc;
        report(state, seconds, files.checksum, "ZR_CHKSUM32 through the session");
    }
}
BENCHMARK(SessionChecksum)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: zlib's crc32 over the same file, read in pieces of 1 MiB.
void ZlibChecksum(benchmark::State& state) {
    Files& files = Files::get();
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int in = ::open(files.big().c_str(), O_RDONLY);
        uLong crc = crc32(0L, Z_NULL, 0);
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;) crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        ::close(in);
        state.counters["crc"] = static_cast<double>(crc);
        report(state, std::chrono::duration<double>(Clock::now() - start).count(), files.checksum, "zlib crc32");
    }
}
BENCHMARK(ZlibChecksum)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
