// What a stream of real keys makes the client send to the demonstration's 4GL program, against what
// the same stream makes it send typed slowly against the program answering at once, on a real X
// server: a private Xvfb with jwm, the client on the xcb platform, xdotool typing. A seed makes the
// stream, following where the program is: in the ring menu, arrows walked and walked back, then
// Return ("Incluir"), or an option's letter ("P" asks with the program's question box, "A" with a
// PROMPT), or Escape (nothing in the menu); in the INPUT of "Incluir", each field's value typed
// with the edit keys (Delete, BackSpace, Home, End, Left, Right, Insert, Control+D) moving into the
// typed text and never past its edges, ended with Tab, Return or Escape (the program's ON KEY
// (ESCAPE) ends the INPUT); in the question box, the first letter of a button; in the prompt, a
// note with the same edit keys, ended with Return. Now and then the person closes the 4GL window
// (Alt+F4, the title bar's close button), which the program never hears: the client refuses it
// with "Cannot be stopped !" on its error line, noted in the stream of messages where it shows.
//
// The stream is typed at a person's pace (7 and 14 keys/s) or as a burst, against the program at
// once, 150 or 300 ms late, by a client that is slow to take up what it held (a busy machine); or
// the program stops in the stream's second half, on the next answer the client sends, for longer
// than the silent server's time: the person goes on typing, then makes the stream's close (or its
// Escape) once the session has waited that long, the question comes, and it is answered "N\xe3o" or
// taken down by the program's answer; the rest of the stream follows (an Escape or a close in it
// once the program has spoken again: made before, it asks again). Then "Fim". What the program
// receives - every message of the client, in order: code, object and fields (the session's pulse
// and ping, the windows' coordinates, activations and states aside), and the refusals where they
// showed - must be what the slow run gave; and every value a field or the prompt answered in the
// slow run must be the text the field showed when the person ended it.
//
// CI runs the table of runs below. One run again: LF_DEMO4GL=seed:keys-per-second:delay-ms:silence,
// keys-per-second 0 for a burst, silence n (none), q ("N\xe3o") or t (taken down), e.g.
// LF_DEMO4GL=7:14:150:q. Fresh seeds: LF_DEMO4GL_SEEDS=first:count runs `count` seeds from `first`,
// each with the pace, delay and silence its number picks.
#include "fourgldesktop.h"
#include "fourglsession.h"
#include "robot.h"
#include "silentquestion.h"

#include "remote/4gl/messagebox4gl.h"
#include "remote/windows/silentserver.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace demo = ts::demo;

const QString kRefusal = QStringLiteral("Cannot be stopped !");

// ---- the stream ----

struct Step {
    enum What { Key, AltF4, TitleBar } what = Key;
    std::string key;        // Key: xdotool's name
    bool endsValue = false;  // the key ends a field's or the prompt's value
    bool answersBox = false;  // the key answers the question box
};

enum class At { Menu, Field, Box, Prompt };

struct Stream {
    std::vector<Step> steps;
    size_t silenceFrom = 0;  // a silent program stops on the first answer from this step on
    size_t door = 0;         // the close (or Escape) made once the silence has lasted
    int keys = 0;
    std::string text() const {
        std::string out;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (i == silenceFrom) out += " |silence|";
            if (i == door) out += " |door|";
            out += s.what == Step::AltF4 ? " <alt+F4>" : s.what == Step::TitleBar ? " <close button>" : " " + s.key;
        }
        return out;
    }
};

// The demonstration's input fields in the order "Incluir" asks for them.
constexpr uint16_t kInputOrder[] = {demo::kFourGLPostalCode, demo::kFourGLName, demo::kFourGLNote,
                                    demo::kFourGLAmount};

Stream makeStream(unsigned seed, int keys) {
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    Stream s;
    std::vector<At> before;  // where the program is before each step
    At at = At::Menu;
    size_t field = 0;
    bool insert[std::size(kInputOrder)] = {true, true, true, true};
    bool promptInsert = true;
    auto add = [&](Step step) {
        before.push_back(at);
        s.steps.push_back(std::move(step));
        ++s.keys;
    };
    auto key = [&](const std::string& k, bool ends = false) { add({Step::Key, k, ends}); };
    auto letter = [&] {
        static const char kChars[] = "bcdefghijklmoqrstuvwxyz";
        return std::string(1, kChars[pick(0, int(sizeof kChars) - 2)]);
    };
    auto digit = [&] { return std::string(1, char('0' + pick(0, 9))); };
    // A text typed with the edit keys: the cursor moves only inside what was typed (Left at the
    // start and Right at the end would end the field), Home, End, Delete, BackSpace, Control+D and
    // Insert among the letters. `lo` and `hi` bound the text's length (overwriting or not).
    // The edits come soon after the field's first letters: typed on after the key that ended the
    // field before, they are among the keys held while the program's next request is on its way.
    auto edited = [&](int most, bool& insertMode) {
        const int first = pick(1, 3);
        for (int i = 0; i < first; ++i) key(letter());
        int cursor = first, lo = first, hi = first;
        for (int round = pick(1, 3); round > 0; --round) {
            switch (pick(0, 7)) {
            case 0:
            case 1:
                if (cursor > 0) {
                    const int n = pick(1, cursor);
                    for (int i = 0; i < n; ++i) key("Left");
                    cursor -= n;
                }
                break;
            case 2:
                if (cursor < lo) {
                    const int n = pick(1, lo - cursor);
                    for (int i = 0; i < n; ++i) key("Right");
                    cursor += n;
                }
                break;
            case 3:
                key("Home");
                cursor = 0;
                break;
            case 4:
                if (cursor < lo) {
                    key("Delete");
                    --lo;
                    --hi;
                } else if (cursor > 0) {
                    key("BackSpace");
                    --cursor;
                    lo = std::max(cursor, lo - 1);
                    --hi;
                }
                break;
            case 5:
                key("ctrl+d");
                lo = hi = cursor;
                break;
            case 6:
                key("Insert");
                insertMode = !insertMode;
                break;
            default:
                if (lo == hi) {
                    key("End");
                    cursor = hi;
                }
                break;
            }
            for (int n = pick(0, 2); n > 0 && hi < most; --n) {
                key(letter());
                if (insertMode || cursor >= lo) ++lo;
                ++hi;
                ++cursor;
                lo = std::max(lo, cursor);
            }
        }
    };
    auto digits = [&](int most) {
        int typed = pick(1, 3);
        for (int n = typed; n > 0; --n) key(digit());
        if (pick(0, 1)) {
            key("BackSpace");
            key(digit());
        }
        for (int n = pick(0, most - typed); n > 0; --n) key(digit());
    };
    auto close = [&] { add({pick(0, 1) ? Step::AltF4 : Step::TitleBar, "", false}); };
    while (s.keys < keys || at != At::Menu) {
        switch (at) {
        case At::Menu: {
            const int c = pick(0, 9);
            if (c <= 3) {  // "Incluir": the options walked and walked back, then Return
                const int n = pick(0, 3);
                const bool right = pick(0, 1);
                for (int i = 0; i < n; ++i) key(right ? "Right" : "Left");
                for (int i = 0; i < n; ++i) key(right ? "Left" : "Right");
                key("Return");
                at = At::Field;
                field = 0;
            } else if (c <= 5) {
                key(pick(0, 3) ? "p" : "P");
                at = At::Box;
            } else if (c <= 7) {
                key(pick(0, 3) ? "a" : "A");
                at = At::Prompt;
            } else if (c == 8) {
                close();
            } else {
                key("Escape");
            }
            break;
        }
        case At::Box: {
            static const char* const kAnswers[] = {"s", "n", "c", "S", "N"};
            key(kAnswers[pick(0, 4)]);
            s.steps.back().answersBox = true;
            at = At::Menu;
            break;
        }
        case At::Prompt:
            edited(demo::kFourGLPromptLength - 6, promptInsert);
            key("Return", true);
            at = At::Menu;
            break;
        case At::Field: {
            switch (field) {
            case 0: digits(8); break;                                     // the postal code, its picture
            case 1: edited(20, insert[1]); break;                         // the name, upper case
            case 2: edited(14, insert[2]); break;                         // the note, shorter than it is wide
            default: digits(6); break;                                    // the amount, of type 'N'
            }
            if (pick(0, 7) == 0) close();
            const int end = pick(0, 7);
            if (end == 0) {
                key("Escape", true);
                at = At::Menu;
                break;
            }
            key(end <= 3 ? "Tab" : "Return", true);
            if (++field == std::size(kInputOrder)) at = At::Menu;
            break;
        }
        }
    }
    // The silence from a step in the second half whose key sends an answer; its door a few steps
    // on: an Escape that ends a field there, else a close made where no box is up.
    auto sends = [&](size_t i) {
        const Step& st = s.steps[i];
        return st.what == Step::Key && (st.endsValue || (before[i] == At::Menu && st.key != "Escape" &&
                                                         st.key != "Left" && st.key != "Right") ||
                                        before[i] == At::Box);
    };
    size_t from = s.steps.size() / 2;
    while (from < s.steps.size() && !sends(from)) ++from;
    if (from == s.steps.size()) from = s.steps.size() / 2;
    s.silenceFrom = from;
    size_t door = std::min(s.steps.size(), from + 1 + size_t(pick(0, 4)));
    for (size_t i = from + 1; i < std::min(s.steps.size(), from + 6); ++i)
        if (s.steps[i].key == "Escape" && before[i] == At::Field) {
            door = i;
            break;
        }
    if (door == s.steps.size() || s.steps[door].key != "Escape") {
        while (door < s.steps.size() && before[door] == At::Box) ++door;
        const At where = door < s.steps.size() ? before[door] : At::Menu;
        s.steps.insert(s.steps.begin() + long(door), Step{pick(0, 1) ? Step::AltF4 : Step::TitleBar, "", false});
        before.insert(before.begin() + long(door), where);
        ++s.keys;
    }
    s.door = door;
    return s;
}

// ---- a run ----

enum class Silence { None, AnsweredNo, TakenDown };

struct StreamRun {
    unsigned seed;
    int keysPerSecond;  // 0: a burst; -1: slowly, each key once the client waits for nothing
    int delayMs;
    Silence silence;
};

char silenceLetter(Silence s) { return s == Silence::None ? 'n' : s == Silence::AnsweredNo ? 'q' : 't'; }

std::string hexOf(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

bool isValueOwner(uint16_t id) {
    return std::find(std::begin(kInputOrder), std::end(kInputOrder), id) != std::end(kInputOrder) ||
           (id >= demo::kFourGLFirstPrompt && id < demo::kFourGLFirstPrompt + demo::kFourGLPrompts);
}

// What the program receives, one line a message, in order, and the refusals the client showed
// among them; and the values fields and prompts answered.
struct Heard {
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<std::string> values;
    void add(const ts::Received& r) {
        const ts::Message& m = r.message;
        if (m.code == wire::ZR_ACKL || m.code == wire::ZR_UPDATESERVERCOORDS || m.code == wire::ZR_TWINHASFOCUS ||
            m.code == wire::ZR_TWINSTATE || m.code == wire::ZR_PULSESERVER || m.code == wire::ZR_SENDPINGINFO)
            return;
        char head[24];
        std::snprintf(head, sizeof head, "%04X@%u ", m.code, unsigned(m.objectId));
        std::string line = head + hexOf(r.body);
        std::lock_guard<std::mutex> g(lock);
        if (m.code == wire::ZR_RETURN && isValueOwner(m.objectId)) {
            try {
                const auto fields = ts::decodeFields(r.body, ts::parseKinds(kAnswerKinds));
                values.push_back(std::to_string(m.objectId) + " \"" + trimmed(fields.at(1).bytes) + "\"");
                line += "  (\"" + fields.at(1).bytes + "\" " + fields.at(2).bytes + ")";
            } catch (const std::exception&) {
                // a prompt's start answered: no value
            }
        }
        lines.push_back(line);
    }
    void note(const std::string& line) {
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(line);
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
    std::vector<std::string> valuesNow() {
        std::lock_guard<std::mutex> g(lock);
        return values;
    }
    size_t size() {
        std::lock_guard<std::mutex> g(lock);
        return lines.size();
    }
};

// Notes each refusal of a close when it shows on the error line: the filter sees every event, and a
// refusal stays at least until the next event is delivered.
class RefusalWatch : public QObject {
public:
    RefusalWatch(FourGLClient& client, Heard& heard) : m_client(client), m_heard(heard) { qApp->installEventFilter(this); }
    ~RefusalWatch() override { qApp->removeEventFilter(this); }
    int refusals = 0;
    void look() {
        t4JSMainWindow* w = m_client.ended() ? nullptr : m_client.current();
        const bool shown = w && w->errorText() == kRefusal;
        if (shown && !m_shown) {
            ++refusals;
            m_heard.note("(refused: " + kRefusal.toStdString() + ")");
        }
        m_shown = shown;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        look();
        return false;
    }

private:
    FourGLClient& m_client;
    Heard& m_heard;
    bool m_shown = false;
};

QWidget* optionButton(t4JSMainWindow* w, const char* caption) {
    t4JSAction* action = w->topManager()->findByCaption(QString::fromLatin1(caption));
    return action ? action->button() : nullptr;
}

t4JSMessageBox* boxUp() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<t4JSMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

struct Outcome {
    std::vector<std::string> messages;
    std::vector<std::string> values;  // what the fields and prompts answered
    std::vector<std::string> made;    // slowly: what the field showed when its value was ended
    bool asked = false;
};

// A step that asks whether to end the session when made while the program has been silent that long.
bool asksInSilence(const Step& s) { return s.what != Step::Key || s.key == "Escape"; }

// Types the stream as the run says; a failure says what could not be done.
::testing::AssertionResult typeStream(const Desktop& desktop, const Stream& stream, const StreamRun& run, Outcome& out) {
    QElapsedTimer took;
    took.start();
    const bool slowly = run.keysPerSecond < 0;
    const bool silent = !slowly && run.silence != Silence::None;
    Heard heard;
    std::atomic<bool> armed{false}, stopped{false}, resumed{false};
    demo::Options options;
    options.answerDelayMs = slowly ? 0 : run.delayMs;
    options.onReceived = [&](const ts::Received& r) {
        heard.add(r);
        // The program stops on the first answer of the silent part, for as long as the test lets it.
        if (!armed || r.message.code != wire::ZR_RETURN || r.message.objectId == 1 || stopped.exchange(true)) return;
        for (int i = 0; i < 2000 && !resumed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    struct Resume {
        std::atomic<bool>& flag;
        ~Resume() { flag = true; }
    } resumeAtTheEnd{resumed};
    ts::Script script;
    script.timeout(std::chrono::seconds(90)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    ts::Server server(std::move(script), ts::Server::Options{.acceptWithin = 60s});
    server.start();
    FourGLClient client(server.port(), {}, QStringLiteral("DEMO.4gl"));
    setBoxShower({});  // the real question
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return ::testing::AssertionFailure() << "not on xcb";
    std::string why;
    t4JSMainWindow* w = mainOnTheDesktop(desktop, client, demo::kFourGLMain, server, why);
    if (!w) return ::testing::AssertionFailure() << why;
    QWidget* top = client.application()->window();
    SlowReplay slow;
    if (!slowly) qApp->installEventFilter(&slow);
    RefusalWatch refusals(client, heard);
    // The box runs a loop of its own inside whatever waits when it comes: a box left up (its letter
    // lost) is taken down after a while, so that the run ends, and the run fails.
    bool boxStuck = false;
    QElapsedTimer boxFor;
    Robot watchdog;
    watchdog.then([&] {
        t4JSMessageBox* box = boxUp();
        if (!box) boxFor.invalidate();
        else if (!boxFor.isValid()) boxFor.start();
        else if (boxFor.elapsed() > 20000) {
            boxStuck = true;
            heard.note("(the question box stayed up: taken down)");
            box->done(0);
            boxFor.invalidate();
        }
        return false;
    });
    const auto idle = [&] {
        if (client.ended()) return true;
        if (t4JSMessageBox* box = boxUp()) return QApplication::activeWindow() == box;
        t4JSApplication* app = client.application();
        t4JSMainWindow* m = client.current();
        QWidget* focus = QApplication::focusWidget();
        return app && m && m->hasPendingRequest() && app->holdCount() == 0 && app->inputBuffer()->isEmpty() &&
               focus && m->isAncestorOf(focus);
    };
    if (!pumpUntil([&] { return idle() && w->menuMode(); }, kClientLimit))
        return ::testing::AssertionFailure() << "the menu never waited";
    // The question, once the silence brings it: "Não" clicked, or left to the program's answer.
    Robot robot;
    if (silent)
        robot.then([&] {
            TMessageBox* box = silentquestion::shown(client.session);
            if (!box) return false;
            out.asked = true;
            if (run.silence == Silence::AnsweredNo) silentquestion::answer(desktop, box, silentquestion::Answer::ClickNo);
            resumed = true;
            if (run.silence == Silence::TakenDown) silentquestion::goesByItself(box);
            return true;
        });
    const auto heardSoFar = [&] {
        std::string all;
        for (const std::string& line : heard.all()) all += "\n  " + line;
        return all;
    };
    const auto pause = std::chrono::milliseconds(run.keysPerSecond > 0 ? 1000 / run.keysPerSecond : 0);
    std::printf("[%lld ms] the menu waits\n", (long long)took.elapsed());
    for (size_t i = 0; i < stream.steps.size() && !client.ended();) {
        if (silent && i == stream.silenceFrom) armed = true;
        if (silent && i == stream.door) {
            // The person goes on once the session has waited the silent server's time.
            if (!pumpUntil([&] { return client.ended() || (stopped && silentserver::silentForMs(client.session) >=
                                                                           silentserver::kSilentServerMs); },
                           kClientLimit))
                return ::testing::AssertionFailure() << "the program never fell silent before step " << i
                                                     << "; it received:" << heardSoFar();
        }
        const Step& s = stream.steps[i];
        // After the door's question, the session still waits on the same silent exchange until
        // the program's answer comes (up to its delay after "N\xe3o"): an Escape or a close made
        // then asks the question again, as it should, and the keys typed blind after it go to
        // that question - which the slow run, typed once the program has spoken, never meets. The
        // person makes it once the program has spoken again (the keys before it still go at once).
        if (silent && i > stream.door && asksInSilence(s) &&
            !pumpUntil([&] { return client.ended() || silentserver::silentForMs(client.session) <
                                                          silentserver::kSilentServerMs; },
                       kClientLimit))
            return ::testing::AssertionFailure() << "the program stayed silent after the question (step " << i << ")";
        if (std::getenv("LF_DEMO4GL_VERBOSE")) std::printf("[%lld ms] step %zu\n", (long long)took.elapsed(), i);
        if (slowly && !pumpUntil(idle, kClientLimit))
            return ::testing::AssertionFailure() << "the client did not come back before step " << i;
        if (s.what == Step::AltF4) {
            desktop.key("alt+F4");
            ++i;
        } else if (s.what == Step::TitleBar) {
            desktop.clickTitleBarClose(top);
            ++i;
        } else if (slowly || (silent && i == stream.door)) {
            if (slowly && s.endsValue) {
                auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                out.made.push_back(edit ? trimmed(edit->text().toLatin1().toStdString()) : "(no field had the focus)");
            }
            // The box's letter is typed from inside the box's loop, once the box is the active window.
            const bool boxNext = slowly && i + 1 < stream.steps.size() && stream.steps[i + 1].answersBox;
            Robot answering;
            if (boxNext)
                answering.then([&, letter = stream.steps[i + 1].key] {
                    t4JSMessageBox* box = boxUp();
                    if (!box || QApplication::activeWindow() != box) return false;
                    desktop.key(letter);
                    return true;
                });
            desktop.key(s.key);
            ++i;
            if (boxNext) {
                if (!pumpUntil([&] { return answering.finished() || client.ended(); }, kClientLimit))
                    return ::testing::AssertionFailure() << "the question box never came after step " << i - 1;
                ++i;
            }
        } else {
            // The keys up to the next close, silence or door, straight on.
            std::vector<std::string> keys;
            for (; i < stream.steps.size() && stream.steps[i].what == Step::Key; ++i) {
                if (silent && keys.size() &&
                    (i == stream.silenceFrom || i == stream.door || (i > stream.door && asksInSilence(stream.steps[i]))))
                    break;
                keys.push_back(stream.steps[i].key);
            }
            // The silence from a key that answers the box the last of these keys opens: the box's
            // loop runs inside the pump that waits for these keys, so the person's next keys (that
            // letter first) are typed from inside it once these are typed, at the same pace.
            const bool silenceAnswersBox = silent && i == stream.silenceFrom && i < stream.steps.size() &&
                                           stream.steps[i].what == Step::Key && stream.steps[i].answersBox;
            std::vector<std::string> next;
            if (silenceAnswersBox)
                for (size_t j = i; j < stream.steps.size() && stream.steps[j].what == Step::Key; ++j) {
                    if (next.size() && j == stream.door) break;
                    next.push_back(stream.steps[j].key);
                }
            // They are typed by a tool of their own, so that the box's loop ends as the letter
            // answers it (a pump inside the box's loop would keep the box's call running).
            childproc::Background typing, typingOn;
            desktop.startKeysAt(typing, keys, pause);
            bool typedOn = false;
            Robot goingOn;
            if (silenceAnswersBox)
                goingOn.then([&] {
                    if (typing.running() || !boxUp()) return false;
                    if (pause.count() > 0) std::this_thread::sleep_for(pause);
                    armed = true;
                    desktop.startKeysAt(typingOn, next, pause);
                    typedOn = true;
                    return true;
                });
            // Those keys are waited for too: the box may come only after the first keys are typed
            // (the program 150 ms away), and the tool typing on, stopped as this block ends, would
            // leave a key it had pressed down (the X server repeating it) and the rest untyped.
            pumpUntil(
                [&] {
                    return !typing.running() && (!silenceAnswersBox || goingOn.finished()) && !typingOn.running();
                },
                30s);
            pumpFor(100ms);
            if (typedOn) i += next.size();
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
            continue;
        }
        if (silent && i - 1 == stream.door) {
            if (!pumpUntil([&] { return client.ended() || out.asked; }, kClientLimit))
                return ::testing::AssertionFailure() << "the silence brought no question (step " << i - 1 << ")";
            if (!pumpUntil([&] { return client.ended() || !silentserver::asking(client.session); }, kClientLimit))
                return ::testing::AssertionFailure() << "the question stayed up";
        }
        if (slowly) pumpFor(100ms);
        else if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    if (client.ended()) return ::testing::AssertionFailure() << "the session ended during the stream:" << heardSoFar();
    resumed = true;
    std::printf("[%lld ms] the stream typed\n", (long long)took.elapsed());
    // Nothing more comes of the stream: the client waits in the menu, the program hears nothing new.
    size_t seen = 0;
    QElapsedTimer quiet;
    quiet.start();
    pumpUntil(
        [&] {
            if (client.ended()) return true;
            const size_t now = heard.size();
            if (now != seen || !idle() || !client.current() || !client.current()->menuMode()) {
                seen = now;
                quiet.restart();
            }
            return quiet.elapsed() > 1500;
        },
        kClientLimit);
    if (client.ended()) return ::testing::AssertionFailure() << "the session ended after the stream:" << heardSoFar();
    t4JSMainWindow* m = client.current();
    if (!m || !m->menuMode()) heard.note("(not back in the menu)");
    else if (QWidget* end = optionButton(m, "Fim")) {
        // Not where the last run's click left the pointer: a synchronous move there would wait for
        // a movement that never comes.
        static int flip = 0;
        desktop.click(end, end->rect().center() + QPoint(++flip % 2 ? 3 : -3, 0));
    }
    std::printf("[%lld ms] quiet\n", (long long)took.elapsed());
    const bool ended = pumpUntil([&] { return client.ended(); }, kClientLimit);
    std::printf("[%lld ms] ended\n", (long long)took.elapsed());
    if (std::getenv("LF_DEMO4GL_VERBOSE")) std::printf("%s\n", heardSoFar().c_str());
    qApp->removeEventFilter(&slow);
    resumed = true;
    out.messages = heard.all();
    out.values = heard.valuesNow();
    server.wait(10s);
    if (!ended) return ::testing::AssertionFailure() << "\"Fim\" did not end the program:" << heardSoFar();
    if (boxStuck) return ::testing::AssertionFailure() << "the question box stayed up";
    return ::testing::AssertionSuccess();
}

std::string again(const StreamRun& r) {
    return std::to_string(r.seed) + ":" + std::to_string(r.keysPerSecond) + ":" + std::to_string(r.delayMs) + ":" +
           silenceLetter(r.silence);
}

// The rows CI runs, each with its slow run (20 to 30 s each on a loaded sanitizer build): the
// program at once, 150 and 300 ms late and silent with the question answered "Não" or taken down,
// at 7 and 14 keys/s and in bursts. Below them the rows today's client fails, listed in
// LF_DEMO4GL_PENDING (CMakeLists.txt): each stays in the table and runs in CI once its fault is
// mended.
const StreamRun kRuns[] = {
    {301, 14, 150, Silence::None},     {302, 7, 150, Silence::None},      {305, 7, 300, Silence::None},
    {316, 14, 0, Silence::TakenDown},  {328, 14, 150, Silence::None},     {329, 7, 150, Silence::None},
    // Closes made while keys are held, refused after them, one refusal for each close; an Escape
    // held through the question, kept after "Não"; arrows and Return held for the ring menu.
    {300, 0, 150, Silence::None},      {330, 0, 300, Silence::None},      {307, 14, 0, Silence::AnsweredNo},
    {308, 7, 0, Silence::AnsweredNo},  {342, 0, 0, Silence::TakenDown},
    // The question box answered at once by the letter typed ahead of it: a key typed on as it came
    // and went was lost ("132" typed, "13" answered; "P n" after "S").
    {9106, 14, 300, Silence::None},    {9112, 14, 150, Silence::AnsweredNo}, {9142, 14, 300, Silence::AnsweredNo},
    {333, 0, 0, Silence::AnsweredNo},
    // The question taken down by the program's answer, the question box, which then ran inside the
    // question's loop: the replay stayed held, and the box's letter never came.
    {9009, 0, 0, Silence::TakenDown},
    // An option's letter typed once the window manager gave the window back after the box, the
    // menu's request come before that: its last key was the start option's ("INCLUIR" for "A").
    {315, 0, 0, Silence::TakenDown},   {353, 7, 0, Silence::None},        {317, 7, 0, Silence::TakenDown},
    // The question box answered by its held letter before the window manager had given it the
    // keyboard: the window manager gives it the keyboard once it has gone, and the key typed next
    // reaches no window of the client. A Left after "p s" lost: the menu's walk picks "CONSULTAR"
    // for "Anotar"; the prompt's first key after "p S a" lost ("kxw" typed, "xw" answered); a Left
    // after "p N a k s" lost ("kqysx" typed, "ksqyx" answered).
    {346, 14, 150, Silence::TakenDown},
    {331, 14, 300, Silence::None},
    {304, 14, 300, Silence::None},
    // The same, in fresh seeds: the second box's "n" lost, and the Return after it answers that
    // box; an Alt+F4 typed after the prompt that follows the box closes nothing (the window manager
    // took the box, gone, for the active window); a Right lost, the walk ends on "Anotar".
    {9301, 14, 150, Silence::AnsweredNo}, {9328, 14, 150, Silence::AnsweredNo},
    {9392, 7, 150, Silence::TakenDown},
    // The question box answered by its letter typed at it: the button clicked when the toolkit's
    // animation of the press ended, 100 ms on, and what was typed on meanwhile went to the box and
    // was lost ("p c" after "P" answered: the second "P" lost; "Fim" lost, the program not ended).
    {9316, 14, 0, Silence::None},      {9379, 14, 0, Silence::AnsweredNo}, {9199, 14, 0, Silence::TakenDown},
    {9163, 14, 0, Silence::AnsweredNo},
    // The silence from the letter that answers the box the keys before it open: the letter is
    // typed as the box comes, while the box's loop runs (the run typed it only once the box was
    // taken down, 20 s on).
    {9551, 7, 0, Silence::TakenDown},
    // The same with the program 150 ms away: the box came only once the keys before the letter were
    // typed, the run took them for all typed and stopped the keys typed on from inside the box's
    // loop after the letter, the Escape after "n" pressed down: the X server repeated it until the
    // door's Alt+F4, the arrows after it were never typed, and "Right Return" chose "CONSULTAR".
    {11930, 7, 150, Silence::TakenDown},
    // A burst with an Escape typed right after "Não", the program's answer 150 ms away: the server
    // still silent, the Escape brought the question again, the keys typed on went to it and the
    // Alt+F4 took it down (an Escape or a close after the question is now made once the program
    // has spoken again).
    {9381, 0, 150, Silence::AnsweredNo},
    // An Escape typed blind just after "N\xe3o", the program not yet answering: the question came
    // again and the keys after it went to it (the ring menu's arrows and Return lost, or the Return
    // its "Sim", ending the session).
    {9678, 0, 150, Silence::AnsweredNo},
    // The question box's letter typed in a burst right after "p", read only once the box was up and
    // aimed at the program's window under it: the toolkit dropped it, the box stayed up and the keys
    // typed on were lost with it (about one run in three on a loaded machine).
    {10926, 0, 0, Silence::TakenDown},
};

class DemoFourGLStream : public OnASharedDesktop<DemoFourGLStream, StreamRun> {};

TEST_P(DemoFourGLStream, TheProgramReceivesWhatTheStreamTypedSlowlyGives) {
    const StreamRun run = GetParam();
    const Stream stream = makeStream(run.seed, 36);
    std::printf("LF_DEMO4GL=%s, %d keys:%s\n", again(run).c_str(), stream.keys, stream.text().c_str());
    std::fflush(stdout);
    Outcome slowly, fast;
    ASSERT_TRUE(typeStream(*desktop, stream, {run.seed, -1, 0, Silence::None}, slowly)) << "typed slowly";
    // Typed slowly, each value the program received is what its field showed when it was ended.
    EXPECT_EQ(slowly.values.size(), slowly.made.size());
    for (size_t i = 0; i < std::min(slowly.values.size(), slowly.made.size()); ++i) {
        const std::string& v = slowly.values[i];
        EXPECT_EQ(v.substr(v.find(' ') + 1), "\"" + slowly.made[i] + "\"") << "value #" << i;
    }
    EXPECT_TRUE(typeStream(*desktop, stream, run, fast)) << "LF_DEMO4GL=" << again(run);
    if (run.silence != Silence::None) EXPECT_TRUE(fast.asked) << "the silence brought no question";
    size_t same = 0;
    while (same < fast.messages.size() && same < slowly.messages.size() && fast.messages[same] == slowly.messages[same])
        ++same;
    std::string diff;
    for (size_t i = same; i < std::max(fast.messages.size(), slowly.messages.size()) && i < same + 6; ++i)
        diff += "  #" + std::to_string(i) + " slowly: " + (i < slowly.messages.size() ? slowly.messages[i] : "nothing") +
                "\n      now: " + (i < fast.messages.size() ? fast.messages[i] : "nothing") + "\n";
    EXPECT_EQ(fast.messages, slowly.messages) << "the first " << same << " messages agree; then:\n"
                                              << diff << "again with LF_DEMO4GL=" << again(run);
}

std::vector<StreamRun> runs() {
    if (const char* range = std::getenv("LF_DEMO4GL_SEEDS")) {
        unsigned first = 0, count = 0;
        if (std::sscanf(range, "%u:%u", &first, &count) == 2 && count > 0 && count <= 100000) {
            std::vector<StreamRun> out;
            static const int kPaces[] = {0, 14, 7};
            static const int kDelays[] = {0, 150, 300};
            static const Silence kSilences[] = {Silence::None, Silence::AnsweredNo, Silence::TakenDown};
            for (unsigned s = first; s < first + count; ++s)
                out.push_back({s, kPaces[s % 3], kDelays[(s / 3) % 3], kSilences[(s / 9) % 3]});
            return out;
        }
        std::fprintf(stderr, "LF_DEMO4GL_SEEDS=first:count, e.g. 1000:50; the table runs\n");
    }
    if (const char* one = std::getenv("LF_DEMO4GL")) {
        StreamRun r{};
        char q = 0;
        if (std::sscanf(one, "%u:%d:%d:%c", &r.seed, &r.keysPerSecond, &r.delayMs, &q) == 4 && r.keysPerSecond >= -1 &&
            r.keysPerSecond <= 1000 && r.delayMs >= 0 && r.delayMs <= 2000 && (q == 'n' || q == 'q' || q == 't')) {
            r.silence = q == 'q' ? Silence::AnsweredNo : q == 't' ? Silence::TakenDown : Silence::None;
            return {r};
        }
        std::fprintf(stderr, "LF_DEMO4GL=seed:keys-per-second:delay-ms:silence, e.g. 7:14:150:q; the table runs\n");
    }
    return {std::begin(kRuns), std::end(kRuns)};
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoFourGLStream, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<StreamRun>& p) {
    const StreamRun& r = p.param;
    return "seed" + std::to_string(r.seed) + "_" +
           (r.keysPerSecond < 0   ? std::string("slowly")
            : r.keysPerSecond > 0 ? std::to_string(r.keysPerSecond) + "keys"
                                  : std::string("burst")) +
           "_" + std::to_string(r.delayMs) + "ms" +
           (r.silence == Silence::None ? "" : r.silence == Silence::AnsweredNo ? "_silentNo" : "_silentTakenDown");
});

}  // namespace
