#include "tests/server/demo.h"

#include <cstdio>

namespace ts::demo {

namespace {

struct ButtonSpec {
    uint16_t id;
    const char* caption;  // cp1252
    int align;            // the server's codes: 1 left, 2 right, 3 top, 4 bottom, 5 client
    int width, height;
};

const ButtonSpec kButtons[] = {
    {kTopButton, "&T\xEDtulo", 3, 120, 32},
    {kLeftButton, "&Contar", 1, 110, 30},
    {kRightButton, "&Sobre", 2, 110, 30},
    {kCloseButton, "&Fechar", 4, 120, 32},
    {kClientButton, "&Ol\xE1", 0, 100, 30},  // on the folder's first page
};

struct FieldSpec {
    uint16_t id;
    const char* label;        // cp1252
    const char* picture;
    const char* placeholder;  // cp1252
};

const FieldSpec kFields[] = {
    {kNameField, "Nome", "@! XXXXXXXXXXXXXXXXXXXX", "Nome (Tab envia)"},
    {kDateField, "Data", "", ""},
    {kAmountField, "Valor", "@E 999,999.99", ""},
    {kYesNoField, "Ativo", "Y", ""},
};

const FieldSpec* findField(uint16_t id) {
    for (const FieldSpec& f : kFields)
        if (f.id == id) return &f;
    return nullptr;
}

// The first value of each field.
Variant initialValue(uint16_t id) {
    switch (id) {
    case kNameField: return v::C(std::string(20, ' '));
    case kDateField: return v::D(45292);  // 1 January 2024
    case kAmountField: return v::N(1234.5);
    default: return v::L(true);
    }
}

// dd/mm/yyyy of a date serial (day 0 is 30 December 1899).
std::string dateText(double serial) {
    long z = long(serial) + 693593 + 306;  // days from 1 March of year 0 (day 0: 30/12/1899)
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld/%02ld/%04ld", d, m, y);
    return text;
}

const ButtonSpec* findButton(uint16_t id) {
    for (const ButtonSpec& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

std::string plainCaption(const char* caption) {
    std::string out;
    for (const char* p = caption; *p; ++p)
        if (*p != '&') out += *p;
    return out;
}

void send(Session& s, std::vector<Message> messages) { s.sendPack(messages); }

}  // namespace

std::vector<Message> formMessages(const Options& options) {
    std::vector<Message> m;
    // the workspace folder is the session's top window; its one workspace holds the form
    m.push_back({1, kCreateWorkspaceFolder, {f::HandleC(kWorkspaceFolder), f::HandleC(1)}});
    m.push_back({kWorkspaceFolder, kSetParentWindow, {f::HandleC(0)}});
    m.push_back({kWorkspaceFolder, kSetText, {f::String(options.title)}});
    m.push_back({kWorkspaceFolder, kSetBounds, {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(600), f::Coords(400)}});
    m.push_back({kWorkspaceFolder, kShow, {}});
    m.push_back({1, kCreateWorkspace, {f::HandleC(kWorkspace), f::HandleC(kWorkspaceFolder)}});
    m.push_back({kWorkspace, kSetParentWindow, {f::HandleC(kWorkspaceFolder)}});
    m.push_back({kWorkspace, kSetText, {f::String("Demonstra\xE7\xE3o")}});
    m.push_back({kWorkspace, kStatusText, {f::String(kStatus)}});
    m.push_back({1, kCreateDialog, {f::HandleC(kFormId), f::HandleC(kWorkspace)}});
    m.push_back({1, kSetCenturyOn, {f::Boolean(true)}});  // dates with four-digit years
    m.push_back({kFormId, kSetStyle, {f::Int(kFormStyle)}});
    m.push_back({kFormId, kSetText, {f::String(options.title)}});
    m.push_back({kFormId, kSetBounds, {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(540), f::Coords(300)}});
    m.push_back({kFormId, kSetCentered, {f::Boolean(true)}});
    m.push_back({kFormId, kEscClose, {f::Boolean(true)}});
    int y = 10;
    for (const ButtonSpec& b : kButtons) {
        if (b.id == kClientButton) {
            // the folder of two pages fills the client area; its first page holds the button
            m.push_back({1, kCreateFolder, {f::HandleC(kPages), f::HandleC(kFormId)}});
            m.push_back({kPages, kSetParentWindow, {f::HandleC(kFormId)}});
            m.push_back({kPages, kSetBounds, {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(120)}});
            m.push_back({kPages, kSetAlign, {f::Int(5)}});
            for (uint16_t page : {kFirstPage, kSecondPage}) {
                m.push_back({1, kCreateFolderPage, {f::HandleC(page), f::HandleC(kPages)}});
                m.push_back({page, kSetParentWindow, {f::HandleC(kPages)}});
                m.push_back({page, kSetText, {f::String(page == kFirstPage ? "Geral" : "Detalhes")}});
            }
            m.push_back({kPages, kSetFolderOption, {f::Int(1)}});
        }
        const uint16_t parent = b.id == kClientButton ? kFirstPage : kFormId;
        m.push_back({1, kCreatePushButton, {f::HandleC(b.id), f::HandleC(parent)}});
        m.push_back({b.id, kSetParentWindow, {f::HandleC(parent)}});
        m.push_back({b.id, kSetText, {f::String(b.caption)}});
        m.push_back({b.id, kSetBounds, {f::Boolean(false), f::Coords(10), f::Coords(b.id == kClientButton ? 10 : y),
                                        f::Coords(b.width), f::Coords(b.height)}});
        if (b.align) m.push_back({b.id, kSetAlign, {f::Int(b.align)}});
        m.push_back({b.id, kHasSrvClick, {f::Boolean(true)}});
        m.push_back({b.id, kShow, {}});
        y += 40;
        if (b.id != kTopButton) continue;
        // the edit fields come right below "Título", docked at the top too
        for (const FieldSpec& fl : kFields) {
            m.push_back({1, kCreateGet, {f::HandleC(fl.id), f::HandleC(kFormId)}});
            m.push_back({fl.id, kSetParentWindow, {f::HandleC(kFormId)}});
            m.push_back({fl.id, kSetBounds, {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(24)}});
            m.push_back({fl.id, kSetAlign, {f::Int(3)}});
            m.push_back({fl.id, kSetPicture, {f::String(fl.picture)}});
            if (*fl.placeholder) m.push_back({fl.id, kPlaceholder, {f::String(fl.placeholder)}});
            m.push_back({fl.id, kUpdateClientValue, {f::Value(initialValue(fl.id))}});
            m.push_back({fl.id, kShow, {}});
            y += 30;
        }
    }
    m.push_back({kFormId, kShow, {}});
    m.push_back({kFormId, kFormActivate, {}});
    return m;
}

std::string titleAfterClick(const Options& options, const std::string& caption, int clicks) {
    return options.title + " - " + caption + " (" + std::to_string(clicks) + ")";
}

std::string titleAfterEdit(const Options& options, uint16_t fieldId, const Variant& value) {
    const FieldSpec* fl = findField(fieldId);
    std::string text;
    switch (value.type) {
    case 'C':
        text = value.text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        break;
    case 'N': {
        char n[64];
        std::snprintf(n, sizeof n, "%.2f", value.number);
        text = n;
        break;
    }
    case 'D': text = dateText(value.number); break;
    case 'L': text = value.boolean ? "Sim" : "N\xE3o"; break;
    default: break;
    }
    return options.title + " - " + (fl ? fl->label : "?") + ": " + text;
}

void serve(Session& s, const Options& options) {
    // The client reads what the server sends only while it waits for an answer, so everything
    // goes out inside an exchange: the form before the announcement's answer (which never comes:
    // the session ends first), a new title before the click's answer, the end of the form before
    // the close request's answer.
    enum class State { Waiting, Running, Ending, Done } state = State::Waiting;
    int clicks = 0;
    auto startForm = [&] {
        send(s, formMessages(options));
        state = State::Running;
        s.log("demo: form sent");
    };
    // A client that says nothing first still gets its form after a moment.
    const auto patience = s.timeout;
    s.timeout = std::chrono::milliseconds(1500);
    while (state != State::Done) {
        std::optional<Received> next;
        try {
            next = s.nextOrClose();
        } catch (const ScriptError&) {
            if (state != State::Waiting) throw;
            startForm();
            s.timeout = patience;
            continue;
        }
        if (!next) throw ScriptError("demo: the client closed before the form ended");
        const Message& m = next->message;
        if (options.echo) {
            std::printf("O %5u code 0x%04X fields [%s]\n", m.objectId, m.code, hex(next->body, 256).c_str());
            std::fflush(stdout);
        }
        if (state == State::Waiting) {
            s.timeout = patience;
            startForm();
            if (m.code == kAnnounce) continue;  // answered by the end of the session
        }
        if (m.code == kReturn) {
            // The client answers the form's activation once the form has ended.
            if (m.objectId == kFormId && state == State::Ending) {
                send(s, {{kFormId, kFree, {}}, {1, kQuit, {}}});
                state = State::Done;
                s.log("demo: session ended");
            }
            continue;
        }
        if (m.code == kAck) continue;
        if (m.code == kClick && state == State::Running) {
            if (const ButtonSpec* b = findButton(m.objectId)) {
                s.log("demo: click on " + std::to_string(b->id));
                if (b->id == kCloseButton) {
                    send(s, {{kFormId, kFormEnd, {}}});
                    state = State::Ending;
                } else {
                    ++clicks;
                    send(s, {{kFormId, kSetText, {f::String(titleAfterClick(options, plainCaption(b->caption), clicks))}}});
                }
            }
        } else if (m.code == kUpdateGetServerValue && findField(m.objectId) && state == State::Running) {
            // The value the field sent comes back in the title (read by the client with its next
            // exchange: the message does not wait for an answer).
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Value"));
            s.log("demo: value of " + std::to_string(m.objectId));
            send(s, {{kFormId, kSetText, {f::String(titleAfterEdit(options, m.objectId, fields.at(0).variant))}}});
        } else if (m.code == kFolderChange && m.objectId == kPages) {
            // every change of page is welcome
            s.log("demo: page change");
            send(s, {{m.objectId, kReturn, {f::Boolean(true)}}});
            continue;
        } else if (((m.code == kSysClose && m.objectId == kFormId) || (m.code == kWorkspaceClose && m.objectId == kWorkspace)) &&
                   state == State::Running) {
            s.log("demo: close request");
            send(s, {{kFormId, kFormEnd, {}}});
            state = State::Ending;
        }
        // A click that activated the window was held back while the activation was reported: the
        // replay with delivery brings it back.
        if (m.code == kWindowHasFocus) send(s, {{1, kRefresh, {}}});
        if (m.code == kPulseServer) send(s, {{m.objectId, kReturn, {f::String("OK")}}});
        else if (m.code == kSendPingInfo) send(s, {{m.objectId, kReturn, {f::String("0")}}});
        else if (m.code & kBitCommit) send(s, {{m.objectId, kReturn, {}}});
    }
    s.timeout = patience;
    // The client closes the connection after the quit; a late message is not an error.
    while (s.nextOrClose()) {
    }
}

Script& addDemo(Script& script, const Options& options) {
    return script.call("demo form", [options](Session& s) { serve(s, options); });
}

}  // namespace ts::demo
