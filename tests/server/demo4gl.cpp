// The demonstration's 4GL screen: what the server of a ".4gl" program sends and how it answers.
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ts::demo {

namespace {

constexpr const char* kAnswerKinds4GL = "Boolean String String String HandleC String";

Message menuOption(const MenuOption4GL& o) {
    return {
        kFourGLMain,
        wire::ZR_4GLMENUCOMMAND,
        {f::String(o.caption), f::String(o.comment), f::Boolean(true), f::StringList({o.key}), f::Int(0)}};
}

Message waitOn(uint16_t id) {
    return {id, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}};
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The menu again, with a message on the window's message line.
std::vector<Message> backToMenu(const std::string& message) {
    return {{kFourGLWindow, wire::ZR_4GLSETWINMESSAGE, {f::StringList({message}), f::HandleC(0)}},
            {kFourGLMain, wire::ZR_4GLENTERMENU, {f::String("")}},
            waitOn(kFourGLMain)};
}

} // namespace

std::string announcedProgram(const std::string& body) {
    // The announcement's fields; a short one (a raw client's) names its program all the same.
    std::vector<Kind> kinds =
        parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");
    for (; kinds.size() >= 3; kinds.pop_back()) {
        try {
            return decodeFields(body, kinds).at(2).bytes;
        } catch (const CodecError&) {
        }
    }
    return {};
}

bool isFourGLProgram(const std::string& program) {
    const std::string p = lower(program);
    return p.size() >= 4 && p.compare(p.size() - 4, 4, ".4gl") == 0;
}

void addFourGLForm(std::vector<Message>& m) {
    m.push_back({kFourGLWindow, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String(kFourGLFormName)}});
    for (const FormLine4GL& l : kFourGLFormLines)
        m.push_back({kFourGLWindow,
                     wire::ZR_4GLDISPLAYFORMLINE,
                     {f::Int(l.line), f::Int(l.column), f::String(l.text), f::HandleC(0)}});
    for (const Field4GL& fld : kFourGLFields) {
        m.push_back({1,
                     wire::ZR_4GLCREATEEDITALIAS,
                     {f::Int(fld.line), f::Int(fld.column), f::HandleC(fld.id), f::HandleC(kFourGLWindow),
                      f::String(fld.name), f::Int(fld.width), f::String(fld.type), f::String(""),
                      f::String(fld.items), f::Int(fld.lines)}});
        m.push_back({fld.id,
                     wire::ZR_4GLFORMPERATTR,
                     {f::Boolean(!fld.input), f::Boolean(fld.upshift), f::Boolean(false), f::String(""),
                      f::String(fld.comment), f::Boolean(false), f::Boolean(false), f::Boolean(false),
                      f::Boolean(false), f::String(fld.picture), f::Boolean(false), f::Value(Variant{}),
                      f::Boolean(false), f::Boolean(false), f::String(""), f::HandleC(fld.id)}});
        if (fld.colour != 0)
            m.push_back({fld.id,
                         wire::ZR_4GLATRIBUTE,
                         {f::Int(fld.colour), f::Boolean(false), f::Boolean(false), f::Boolean(false),
                          f::Boolean(false), f::Int(0), f::Int(0), f::Int(0), f::Int(7), f::Int(0), f::Int(0),
                          f::Boolean(false), f::Int(0)}});
        m.push_back({fld.id, wire::ZR_4GLINPUT, {f::String(""), f::Char(fld.dataType), f::HandleC(fld.id)}});
    }
    m.push_back({kFourGLWindow, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
}

std::vector<Message> fourGLScreenMessages(const Options& options) {
    std::vector<Message> m = {
        {1, wire::ZR_4GLCREATEMAINWINDOW, {f::HandleC(kFourGLMain), f::HandleC(0)}},
        {kFourGLMain, wire::ZR_4GLSETWINTITLE, {f::String(options.title + " - 4GL"), f::HandleC(0)}},
        {1,
         wire::ZR_4GLCREATEWINDOW,
         {f::Int(2), f::Int(2), f::Int(kFourGLWindowLines), f::Int(kFourGLWindowColumns),
          f::HandleC(kFourGLWindow), f::HandleC(kFourGLMain), f::Boolean(true), f::Boolean(false)}},
    };
    addFourGLForm(m);
    addFourGLChoices(m);
    // ON KEY (ESCAPE): the program hears Escape in its INPUT.
    m.push_back({kFourGLMain, wire::ZR_4GLREGISTERKEY, {f::String("ESCAPE"), f::Boolean(true), f::HandleC(0)}});
    m.push_back({kFourGLMain, wire::ZR_4GLCREATEMENU, {f::String("Clientes"), f::HandleC(0), f::HandleC(0)}});
    for (const MenuOption4GL& o : kFourGLMenu)
        m.push_back(menuOption(o));
    m.push_back({kFourGLMain, wire::ZR_4GLENTERMENU, {f::String(kFourGLMenu[0].caption)}});
    m.push_back(waitOn(kFourGLMain));
    return m;
}

std::string fourGLMessageAfterInput(const std::map<uint16_t, std::string>& values) {
    std::string text = "Cliente inclu\xED"
                       "do:";
    for (const Field4GL& fld : kFourGLFields) {
        if (!fld.input) continue;
        auto it = values.find(fld.id);
        text += std::string(" ") + fld.name + "=" +
                (it == values.end() ? std::string() : trimmedRight(it->second));
    }
    return text;
}

bool heardOrSilent(Session& s, const Options& options, const Received& r) {
    const Message& m = r.message;
    if (options.echo) {
        std::printf("O %5u code 0x%04X fields [%s]\n", m.objectId, m.code, hex(r.body, 256).c_str());
        std::fflush(stdout);
    }
    if (options.onReceived) options.onReceived(r);
    if (!options.silentAfter || !options.silentAfter(m)) {
        // a server at a distance: what waits for its answer is taken up that much later
        if (options.answerDelayMs > 0 && ((m.code & wire::BIT_COMMIT) || clientWaitsWithoutCommit(m.code)))
            std::this_thread::sleep_for(std::chrono::milliseconds(options.answerDelayMs));
        return false;
    }
    s.log("demo: silent");
    while (std::optional<Received> late = s.nextOrClose())
        if (options.onReceived) options.onReceived(*late);
    s.log("demo: the client closed");
    return true;
}

void serveFourGL(Session& s, const Options& options) {
    s.sendPack(fourGLScreenMessages(options));
    s.log("demo: 4GL screen sent");
    std::vector<uint16_t> order;
    for (const Field4GL& fld : kFourGLFields)
        if (fld.input) order.push_back(fld.id);
    std::map<uint16_t, std::string> values;
    size_t inputAt = 0; // the field waiting for input while inputting; order.size() in the menu
    bool inputting = false;
    bool done = false;
    // The question box up (its answer next), or a prompt being opened or waited for.
    enum class Asking { Nothing, Box, PromptOpening, Prompt } asking = Asking::Nothing;
    uint16_t prompt = 0;
    int prompts = 0;
    FourGLOrderList orders;
    auto askField = [&](size_t at) {
        inputAt = at;
        std::vector<Message> pack;
        const uint16_t id = order[at];
        const Field4GL* spec = std::find_if(std::begin(kFourGLFields), std::end(kFourGLFields),
                                            [id](const Field4GL& fld) { return fld.id == id; });
        pack.push_back(
            {id, wire::ZR_4GLINPUT, {f::String(values[id]), f::Char(spec->dataType), f::HandleC(id)}});
        pack.push_back(waitOn(id));
        s.sendPack(pack);
    };
    while (!done) {
        const std::optional<Received> next = s.nextOrClose();
        if (!next) throw ScriptError("demo: the client closed before the 4GL program ended");
        const Message& m = next->message;
        if (heardOrSilent(s, options, *next)) return;
        if (m.code != wire::ZR_RETURN) {
            // Another waiting message (a ping, the server's pulse) gets its answer.
            if (m.code == wire::ZR_PULSESERVER)
                s.sendPack({{m.objectId, wire::ZR_RETURN, {f::String("OK")}}});
            else if (m.code == wire::ZR_SENDPINGINFO)
                s.sendPack({{m.objectId, wire::ZR_RETURN, {f::String("0")}}});
            else if (m.code & wire::BIT_COMMIT)
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
            continue;
        }
        if (asking == Asking::Box && m.objectId == kFourGLMain) {
            asking = Asking::Nothing;
            const std::string caption = decodeFields(next->body, parseKinds("String")).at(0).bytes;
            s.log("demo: 4GL box " + caption);
            s.sendPack(backToMenu("Resposta: " + caption));
            continue;
        }
        if (asking == Asking::PromptOpening && m.objectId == prompt) {
            // its start answered: the prompt waits
            asking = Asking::Prompt;
            s.sendPack({waitOn(prompt)});
            continue;
        }
        // Another answer (the prompt's creation) asks for nothing.
        const bool menuAnswer = !inputting && asking == Asking::Nothing && m.objectId == kFourGLMain;
        const bool fieldAnswer = inputting && m.objectId == order[inputAt];
        const bool promptAnswer = asking == Asking::Prompt && m.objectId == prompt;
        if (!menuAnswer && !fieldAnswer && !promptAnswer) continue;
        const std::vector<Field> answer = decodeFields(next->body, parseKinds(kAnswerKinds4GL));
        const std::string value = answer.at(1).bytes;
        const std::string key = answer.at(2).bytes;
        if (promptAnswer) {
            asking = Asking::Nothing;
            s.sendPack(backToMenu("Nota: " + trimmedRight(value)));
            continue;
        }
        if (menuAnswer) {
            s.log("demo: 4GL menu " + key);
            if (key == "P") {
                asking = Asking::Box;
                std::vector<std::string> captions(std::begin(kFourGLQuestionButtons), std::end(kFourGLQuestionButtons));
                s.sendPack({{kFourGLMain,
                             wire::ZR_4GLWINBUTTON,
                             {f::String("Pergunta"), f::String(kFourGLQuestion), f::String(kFourGLQuestionButtons[1]),
                              f::StringList(captions), f::String("QUESTION"), f::Int(0)}}});
            } else if (key == "A") {
                asking = Asking::PromptOpening;
                prompt = uint16_t(kFourGLFirstPrompt + prompts++ % kFourGLPrompts);
                s.sendPack({{1,
                             wire::ZR_4GLCREATEPROMPT,
                             {f::StringList({kFourGLPromptText}), f::Int(kFourGLPromptLength), f::Boolean(false),
                              f::HandleC(prompt), f::HandleC(kFourGLWindow), f::Int(kFourGLPromptLine)}}});
                s.sendPack({{prompt, wire::ZR_4GLENDPROMPT, {f::HandleC(0)}}});
            } else if (key == "INCLUIR") {
                inputting = true;
                askField(0);
            } else if (key == "CONSULTAR") {
                std::vector<Message> pack;
                for (const Field4GL& fld : kFourGLFields)
                    if (fld.input)
                        pack.push_back({fld.id,
                                        wire::ZR_4GLDISPLAYTO,
                                        {f::String(values[fld.id]), f::Char(fld.dataType), f::Boolean(false),
                                         f::Int(0)}});
                for (Message& back : backToMenu(fourGLMessageAfterInput(values)))
                    pack.push_back(std::move(back));
                s.sendPack(pack);
            } else if (std::vector<Message> pack; orders.scroll(key, pack)) {
                s.sendPack(pack);
            } else if (key == "FIM") {
                s.sendPack({{1, wire::ZR_QUIT, {}}});
                done = true;
            } else {
                s.sendPack(backToMenu(""));
            }
            continue;
        }
        if (fieldAnswer) {
            values[order[inputAt]] = value;
            if (key == "ESCAPE" || key == "ESC") {  // ON KEY (ESCAPE): the INPUT ends here
                inputting = false;
                s.sendPack(backToMenu("Inclus\xE3o interrompida"));
                continue;
            }
            // Whatever other key ended the field, the next one follows; after the last, the menu.
            if (inputAt + 1 < order.size()) {
                askField(inputAt + 1);
                continue;
            }
            inputting = false;
            s.sendPack(backToMenu(fourGLMessageAfterInput(values)));
            s.log("demo: 4GL input done");
        }
    }
    // The client closes the connection after the quit; a late message is not an error.
    while (s.nextOrClose()) {
    }
}

} // namespace ts::demo
