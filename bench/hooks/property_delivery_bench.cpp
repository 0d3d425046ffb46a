// Delivering property messages through the session hook to the controls of one window: each
// message's object id is looked up (the hook itself, the two cached hooks, then the session's id
// table) and the control executes it. 10,000 messages per pass go to a window of 200, 2,000 or
// 20,000 controls, in creation order (consecutive ids) and in random order (every message a
// different control, so the caches never help). The time per message should not grow with the
// number of controls (within 1.3x from 200 to 20,000) and should stay within 2x of the baseline
// beside it: the same 10,000 messages executed by hooks already in hand (no lookup). The baseline
// runs first; every lookup in random order then prints beside its own cost the baseline's (`in_hand`, the
// median of the baseline's runs at that size) and the difference, the lookup's own cost per
// message (`lookup_added`), which should stay flat across the sizes even where the controls' own
// cost grows (20,000 buttons no longer fit in the processor's caches), and the ratio of the two
// (`x_in_hand`, the goal: at most 2). Every row beyond the fewest controls prints its growth
// against the same benchmark at 200 controls (`x_fewest`, the goal: at most 1.3).
// `RandomOrderPacks` sends the same random messages the way a session does: in batches of the
// connection's batch size, each one executed by the session hook's batch walk (the event a
// received pack is posted as, which asks the processor ahead for what the next messages read),
// with the same figures beside it; `RandomOrder` hands them to the session hook one by one.
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/controlhook.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/session/connection.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include "remote/session/terminal_hook.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kMessages = 10000;

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_hooks";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

class WindowHook : public TObjectHook {
public:
    WindowHook(uint16_t id, TTerminalMessageHook* session) : TObjectHook(id, nullptr, session), m_window(new QWidget) {
        setWidget(m_window);
    }
    ~WindowHook() override { delete m_window; }
    QWidget* widget() const override { return m_window; }
    QObject* object() const override { return m_window; }
    void connectSignals() override {}
    bool isWindow() const override { return true; }

private:
    QWidget* m_window;
};

class ButtonHook : public TControlHook {
public:
    using TControlHook::TControlHook;
    QWidget* createWidget() override { return new QPushButton(containerWidget()); }
};

// The session's connection as the batch walk sees it: open, nothing to answer.
class OpenConnection : public THookConnection {
public:
    int Send(TMessageHook*, TSendMessage* message) override {
        delete message;
        return 0;
    }
    bool IsClosed() const override { return false; }
    void ClearEventPending() override {}
    void releaseAnswer(TReceiveMessage*) override {}
};

struct Window {
    OpenConnection connection;
    std::unique_ptr<TTerminalMessageHook> session;
    std::vector<TObjectHook*> controls;

    explicit Window(int count) {
        application();
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, nullptr, "BENCH", QStringList(), "");
        session->setConnection(&connection);
        auto* window = new WindowHook(2, session.get());
        for (int i = 0; i < count; ++i) {
            const auto id = static_cast<uint16_t>(100 + i);
            auto* control = new ButtonHook(id, window, session.get());
            control->setParentWindow(2);
            controls.push_back(control);
        }
    }
};

// The ids of the messages: consecutive runs through the controls, or a shuffle of them.
std::vector<uint16_t> messageIds(const Window& w, bool random) {
    std::vector<uint16_t> ids;
    ids.reserve(kMessages);
    std::mt19937 rng(12345);
    std::vector<uint16_t> order;
    for (TObjectHook* h : w.controls) order.push_back(h->objectId());
    while (ids.size() < kMessages) {
        if (random) std::shuffle(order.begin(), order.end(), rng);
        for (uint16_t id : order) {
            if (ids.size() == kMessages) break;
            ids.push_back(id);
        }
    }
    return ids;
}

// One window per size for the whole run: 20,000 controls take a while to make. The CTest run
// (LF_BENCH_QUICK set) keeps every window small.
Window& window(int count) {
    if (std::getenv("LF_BENCH_QUICK")) count = std::min(count, 300);
    static std::map<int, std::unique_ptr<Window>> windows;
    std::unique_ptr<Window>& w = windows[count];
    if (!w) w = std::make_unique<Window>(count);
    return *w;
}

// Seconds per message of a benchmark's runs so far at one number of controls: only the longest
// runs (the framework's short trial runs, made to find the number of iterations, are dropped).
struct Runs {
    benchmark::IterationCount iterations = 0;
    std::vector<double> perMessage;
    void add(benchmark::IterationCount n, double value) {
        if (n < iterations) return;
        if (n > iterations) perMessage.clear();
        iterations = n;
        perMessage.push_back(value);
    }
};

// Per kind of delivery and number of controls.
std::map<std::pair<int, int64_t>, Runs>& runsOf() {
    static std::map<std::pair<int, int64_t>, Runs> runs;
    return runs;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A counter of seconds, printed as the per-message figures are ("12.5ns").
benchmark::Counter seconds(double value) {
    if (value == 0) value = 1e-15;
    return benchmark::Counter(1 / value, benchmark::Counter::kInvert);
}

// The processor time of this thread, in seconds: what the framework's per-message figure counts
// too, so that the figures beside it do not count the time other programs had the processor.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

enum class Delivery { InHand, OneByOne, Packs };

void deliver(benchmark::State& state, bool random, Delivery delivery) {
    Window& w = window(static_cast<int>(state.range(0)));
    const std::vector<uint16_t> ids = messageIds(w, random);
    std::vector<TObjectHook*> hooks;
    for (uint16_t id : ids) hooks.push_back(w.controls[id - 100]);
    std::vector<std::unique_ptr<MESSAGE_ZR_SETENABLED>> messages;
    for (uint16_t id : ids) {
        messages.push_back(std::make_unique<MESSAGE_ZR_SETENABLED>(id));
        messages.back()->enabled = (id & 1) != 0;
    }
    // The batches a session would post for these messages, made once: a walk leaves them as they are.
    std::vector<std::unique_ptr<TReceiveMessageEvent>> batches;
    if (delivery == Delivery::Packs) {
        for (size_t i = 0; i < messages.size(); ++i) {
            if (i % TConnection::BatchLimit == 0) batches.push_back(std::make_unique<TReceiveMessageEvent>());
            batches.back()->appendMessage(messages[i].get());
        }
    }
    const double start = threadSeconds();
    for (auto _ : state) {
        switch (delivery) {
        case Delivery::InHand:
            for (size_t i = 0; i < messages.size(); ++i) hooks[i]->ExecMessage(messages[i].get());
            break;
        case Delivery::OneByOne:
            for (size_t i = 0; i < messages.size(); ++i) w.session->ExecMessage(messages[i].get());
            break;
        case Delivery::Packs:
            for (const auto& batch : batches) QCoreApplication::sendEvent(w.session.get(), batch.get());
            break;
        }
    }
    const double elapsed = threadSeconds() - start;
    batches.clear();
    // Seconds per message (printed with an SI prefix: "1.5u" is 1.5 microseconds).
    state.counters["per_message"] =
        benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (state.iterations() == 0) return;
    const double perMessage = elapsed / (static_cast<double>(state.iterations()) * kMessages);
    const int kind = static_cast<int>(delivery) * 2 + (random ? 1 : 0);
    runsOf()[{kind, state.range(0)}].add(state.iterations(), perMessage);
    // Looked up, never inserted: with the runs interleaved at random the baseline at this size (or
    // any run at the fewest controls) may not have run yet.
    const auto baseline = runsOf().find({static_cast<int>(Delivery::InHand) * 2 + 1, state.range(0)});
    if (delivery != Delivery::InHand && random && baseline != runsOf().end() && !baseline->second.perMessage.empty()) {
        const double inHand = median(baseline->second.perMessage);
        state.counters["in_hand"] = seconds(inHand);
        state.counters["lookup_added"] = seconds(perMessage - inHand);
        state.counters["x_in_hand"] = perMessage / inHand;
    }
    // The growth with the number of controls: against the same delivery's median at the fewest.
    const auto fewest = runsOf().lower_bound({kind, 0});
    if (fewest != runsOf().end() && fewest->first.first == kind && fewest->first.second < state.range(0) &&
        !fewest->second.perMessage.empty())
        state.counters["x_fewest"] = perMessage / median(fewest->second.perMessage);
}

void CreationOrder(benchmark::State& state) { deliver(state, false, Delivery::OneByOne); }
void RandomOrder(benchmark::State& state) { deliver(state, true, Delivery::OneByOne); }
void RandomOrderPacks(benchmark::State& state) { deliver(state, true, Delivery::Packs); }
void BaselineHooksInHand(benchmark::State& state) { deliver(state, true, Delivery::InHand); }

BENCHMARK(BaselineHooksInHand)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(CreationOrder)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomOrder)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomOrderPacks)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
