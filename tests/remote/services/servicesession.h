#pragma once
// Shared by the local-services session tests: a real session against the test server, whose
// script sends the server's requests one at a time after the client's announcement and keeps every
// answer as it arrived, while the client's GUI thread sits in a modal dialog.
#include "remote/services/registration.h"
#include "sessiontest.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include "lib_base/logging.h"
#include "tests/support/childproc.h"
#include "tests/support/wirecodes.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace services {

namespace f = ts::f;
namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the program writes (bounded), `input` on its standard input.
inline std::string outputOf(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string out = fs::temp_directory_path() / ("lfsvc-out-" + std::to_string(::getpid()));
    childproc::run(args, out, input);
    std::string text = slurp(out);
    fs::remove(out);
    return text;
}

// A scratch folder of the test's own with a lower-case name (the server's paths may be
// lower-cased); files made read-only in it are removed too.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& name) : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

// One request of the server and the answer it must get: `kinds` decodes the answer (null: a
// request without answer, whose pack the client acknowledges), `expect` (when given) is compared with it and its encoding with the
// bytes received.
struct Exchange {
    ts::Message request;
    const char* kinds;
    std::optional<std::vector<ts::Field>> expect;
};

struct Answer {
    std::string body;
    std::vector<ts::Field> fields;
    std::string error;  // what went wrong on the server's side (empty when nothing)
};

// Runs the exchanges through one session and returns the answers in order. `modalSeen` tells
// whether the GUI thread was in its modal dialog for the whole exchange; `clientLog`, when given,
// turns the client log on and receives its text; `moreIni` goes into the settings file.
inline std::vector<Answer> runSession(const std::vector<Exchange>& exchanges, bool* modalSeen,
                                      std::string* clientLog = nullptr, const std::string& moreIni = "") {
    registerServiceHooks();
    std::atomic<bool> modal{false}, exchanged{false}, allModal{true};
    std::vector<Answer> answers;
    ts::Script script;
    // Bounded, but longer than the slowest peer (lighttpd delays its answer to wrong credentials)
    // and than a TLS request of a sanitizer client on a busy machine.
    script.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(60000ms);
    script.call("local services", [&](ts::Session& s) {
        s.next();  // the announcement: answered by the end of the session
        for (const auto end = std::chrono::steady_clock::now() + kClientLimit; !modal && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(5ms);
        for (const Exchange& e : exchanges) {
            s.sendPack({e.request});
            Answer a;
            if (!e.kinds) {  // the pack is acknowledged instead
                const ts::Received r = s.next();
                if (r.message.code != wire::ZR_ACKL)
                    a.error = "not an acknowledgement: code " + std::to_string(r.message.code);
                answers.push_back(std::move(a));
                continue;
            }
            const ts::Received r = s.next();
            a.body = r.body;
            if (r.message.code != wire::ZR_RETURN || r.message.objectId != e.request.objectId) {
                a.error = "not an answer: code " + std::to_string(r.message.code);
            } else {
                try {
                    a.fields = ts::decodeFields(r.body, ts::parseKinds(e.kinds));
                } catch (const std::exception& x) {
                    a.error = x.what();
                }
            }
            if (!modal) allModal = false;
            answers.push_back(std::move(a));
        }
        exchanged = true;
        for (const auto end = std::chrono::steady_clock::now() + kClientLimit; modal && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(5ms);
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        while (s.nextOrClose()) {
        }
    });
    ts::Server server(std::move(script));
    server.start();
    SessionClient client(server.port(), (clientLog ? "[config]\nlocallog=1\n" : "") + moreIni);
    {
        // The GUI thread is held in a modal dialog until the last answer came.
        QDialog dialog;
        dialog.setModal(true);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            modal = true;
            if (exchanged) dialog.accept();
        });
        poll.start(5);
        // Bounded: every exchange ends its wait at once; all of them (a run of TLS requests through
        // real peers) take a sanitizer client on a busy machine minutes.
        QTimer::singleShot(600000, &dialog, &QDialog::reject);
        dialog.exec();
        modal = false;
    }
    pumpUntil([&] { return client.ended(); }, kClientLimit);
    if (clientLog) *clientLog = (*client.app)->clientLog() ? slurp((*client.app)->clientLog()->FilePath()) : "";
    const ts::Result result = server.wait(kClientLimit);
    EXPECT_TRUE(result.ok) << result.text();
    EXPECT_EQ(answers.size(), exchanges.size());
    if (modalSeen) *modalSeen = allModal && exchanged;
    for (size_t i = 0; i < answers.size() && i < exchanges.size(); ++i) {
        const Answer& a = answers[i];
        EXPECT_EQ(a.error, "") << "request " << i;
        if (!exchanges[i].expect) continue;
        EXPECT_EQ(a.fields, *exchanges[i].expect) << "request " << i << " (code " << std::hex << exchanges[i].request.code
                                                  << ")";
        EXPECT_EQ(a.body, ts::encodeFields(*exchanges[i].expect)) << "request " << i;
    }
    return answers;
}

}  // namespace services
