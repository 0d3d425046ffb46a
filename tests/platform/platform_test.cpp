#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "tests/support/threadstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Wakes the word once the thread `sleeper` sleeps in it (in the call `asleep` looks for); bounded,
// so that a sleeper that never got there still ends its wait and its test fails.
void wakeOnceAsleep(pid_t sleeper, bool (*asleep)(pid_t), platform::WakeWord& word) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!asleep(sleeper) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    word.wake();
}

struct EnvGuard {
    std::string name;
    std::string old;
    bool had;
    EnvGuard(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        if (value) setenv(n, value, 1); else unsetenv(n);
    }
    ~EnvGuard() { if (had) setenv(name.c_str(), old.c_str(), 1); else unsetenv(name.c_str()); }
};

fs::path scratch() {
    auto p = fs::temp_directory_path() / ("lf-platform-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(PlatformThread, IdsDifferBetweenThreadsAndStayStable) {
    unsigned mine = platform::currentThreadId();
    EXPECT_EQ(mine, platform::currentThreadId());
    unsigned other = 0;
    std::thread t([&] { other = platform::currentThreadId(); });
    t.join();
    EXPECT_NE(mine, other);
}

TEST(PlatformThread, RecursiveLockReenters) {
    platform::RecursiveLock lock;
    lock.lock();
    lock.lock();
    bool otherGot = true;
    std::thread t([&] { otherGot = lock.try_lock(); });
    t.join();
    EXPECT_FALSE(otherGot);
    lock.unlock();
    lock.unlock();
}

TEST(PlatformThread, WakeWordKeepsAWakeUpGivenBeforeTheWaitAndCountsSeveralAsOne) {
    using namespace std::chrono_literals;
    platform::WakeWord word;
    word.wake();
    word.wake();
    EXPECT_TRUE(word.wait(0ms));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(word.wait(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
    // The wake-up comes while the word sleeps.
    const pid_t sleeper = lftest::threadId();
    std::thread waker([&] {
        wakeOnceAsleep(sleeper, lftest::waitingOnFutex, word);
    });
    EXPECT_TRUE(word.wait(10s));
    waker.join();
    EXPECT_FALSE(word.wait(0ms));
}

// Two threads hand the turn to each other through two words, waiting with limits so short (none,
// or a millisecond) that wake-ups often come while a wait is ending: every wake-up is taken.
TEST(PlatformThread, WakeWordLosesNoWakeUpRacingItsTimeOut) {
    using namespace std::chrono_literals;
    platform::WakeWord ping, pong;
    std::atomic<bool> lost{false};
    auto take = [&](platform::WakeWord& word, int round) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!word.wait(std::chrono::milliseconds(round % 2))) {
            if (lost || std::chrono::steady_clock::now() > end) {
                lost = true;
                return false;
            }
        }
        return true;
    };
    constexpr int Rounds = 5000;
    std::thread other([&] {
        for (int i = 0; i < Rounds && take(ping, i); ++i) pong.wake();
    });
    for (int i = 0; i < Rounds; ++i) {
        ping.wake();
        if (!take(pong, i + 1)) break;
    }
    other.join();
    EXPECT_FALSE(lost.load());
}

// The sleep on a descriptor and the word together: a wake-up given before it or during it ends it as
// a wake-up (also when the descriptor is readable too), bytes on the descriptor as readable, nothing
// after its time; a wake-up that came while the descriptor ended the sleep is not lost, and a
// wake-up's late write leaves the next sleep sleeping.
TEST(PlatformThread, WakeWordSleepsOnADescriptorUntilWokenOrReadable) {
    using namespace std::chrono_literals;
    using Woke = platform::WakeWord::Woke;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    platform::WakeWord word;
    // nothing: the time passes
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 30ms), Woke::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
    // a wake-up given before the sleep
    word.wake();
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 10s), Woke::WakeUp);
    // a wake-up during it, from another thread
    const pid_t sleeper = lftest::threadId();
    std::thread waker([&] {
        wakeOnceAsleep(sleeper, lftest::waitingOnDescriptor, word);
    });
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 10s), Woke::WakeUp);
    waker.join();
    // bytes on the descriptor
    ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 10s), Woke::Readable);
    // readable and woken: the wake-up first, the bytes still there afterwards
    word.wake();
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 10s), Woke::WakeUp);
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 10s), Woke::Readable);
    char byte = 0;
    ASSERT_EQ(::read(pipeEnds[0], &byte, 1), 1);
    // the plain wait takes a wake-up as before
    word.wake();
    EXPECT_TRUE(word.wait(0ms));
    // nothing left over: the next sleep sleeps its time
    begin = std::chrono::steady_clock::now();
    EXPECT_EQ(word.waitOrReadable(pipeEnds[0], 30ms), Woke::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Two threads hand the turn to each other, one sleeping on a descriptor that never becomes
// readable, with limits so short that wake-ups often come while a sleep is ending: none is lost.
TEST(PlatformThread, WakeWordOnADescriptorLosesNoWakeUp) {
    using namespace std::chrono_literals;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    platform::WakeWord ping, pong;
    std::atomic<bool> lost{false};
    constexpr int Rounds = 3000;
    std::thread other([&] {
        for (int i = 0; i < Rounds && !lost; ++i) {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (ping.waitOrReadable(pipeEnds[0], std::chrono::milliseconds(i % 2)) != platform::WakeWord::Woke::WakeUp)
                if (lost || std::chrono::steady_clock::now() > end) {
                    lost = true;
                    return;
                }
            pong.wake();
        }
    });
    for (int i = 0; i < Rounds && !lost; ++i) {
        ping.wake();
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!pong.wait(std::chrono::milliseconds(i % 2)))
            if (lost || std::chrono::steady_clock::now() > end) {
                lost = true;
                break;
            }
    }
    other.join();
    EXPECT_FALSE(lost.load());
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(PlatformPaths, FolderRulesAndModes) {
    auto base = scratch();
    {
        EnvGuard rt("XDG_RUNTIME_DIR", base.c_str());
        std::string dir = platform::privateFolder("brandx");
        EXPECT_EQ(dir, base.string() + "/brandx/");
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    {
        EnvGuard rt("XDG_RUNTIME_DIR", nullptr);
        EnvGuard tmp("TMPDIR", base.c_str());
        std::string dir = platform::privateFolder("brandy");
        EXPECT_EQ(dir, base.string() + "/brandy-" + std::to_string(geteuid()) + "/");
        int fd = platform::openPrivateFile(dir + "log.txt");
        ASSERT_GE(fd, 0);
        close(fd);
        struct stat st{};
        ASSERT_EQ(stat((dir + "log.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    fs::remove_all(base);
}

TEST(PlatformPaths, SymlinkedFileIsRefused) {
    auto base = scratch();
    fs::create_symlink("/etc/passwd", base / "link");
    EXPECT_EQ(platform::openPrivateFile((base / "link").string()), -1);
    fs::remove_all(base);
}

TEST(PlatformLocale, LanguageFromVariables) {
    struct Case { const char* all; const char* messages; const char* lang; platform::UiLanguage want; };
    const Case cases[] = {
        {"pt_BR.UTF-8", nullptr, nullptr, platform::UiLanguage::Portuguese},
        {nullptr, "es_ES", "pt_BR", platform::UiLanguage::Spanish},
        {nullptr, nullptr, "en_US", platform::UiLanguage::English},
        {"", "", "pt_PT", platform::UiLanguage::Portuguese},
        {nullptr, nullptr, nullptr, platform::UiLanguage::Portuguese},
        {"C", nullptr, "en_US", platform::UiLanguage::Portuguese},
        {nullptr, nullptr, "de_DE.UTF-8", platform::UiLanguage::Portuguese},
        {nullptr, "ru_RU.UTF-8", "en_US", platform::UiLanguage::Cyrillic},
        {nullptr, nullptr, "sr_RS@latin", platform::UiLanguage::Cyrillic},
        {nullptr, nullptr, "rw_RW", platform::UiLanguage::Portuguese},
    };
    for (const auto& c : cases) {
        EnvGuard a("LC_ALL", c.all), m("LC_MESSAGES", c.messages), l("LANG", c.lang);
        EXPECT_EQ(platform::uiLanguage(), c.want) << (c.all ? c.all : "-") << "/" << (c.lang ? c.lang : "-");
        EXPECT_EQ(platform::languageForLetter('x'), c.want);
        EXPECT_EQ(platform::languageForLetter('3'), platform::UiLanguage::English);
        EXPECT_EQ(platform::languageForLetter('2'), platform::UiLanguage::Spanish);
        EXPECT_EQ(platform::languageForLetter('r'), platform::UiLanguage::Cyrillic);
        EXPECT_EQ(platform::languageForLetter('4'), platform::UiLanguage::Cyrillic);
    }
}
