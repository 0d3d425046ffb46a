#pragma once
// The form of push buttons that the form and start-up benchmarks send, and the codes it uses.
#include "tests/server/codec.h"
#include "tests/support/wirecodes.h"

#include <string>
#include <vector>

namespace buttonform {

constexpr uint16_t kForm = 100, kFirstButton = 1000;
constexpr int32_t kFormStyle = 0x00CB0000;

// A form of `count` push buttons in a grid (or docked in turn to the four sides and the client
// area, `aligned`), every one reporting clicks, started with an init block.
inline std::vector<ts::Message> buttonForm(int count, bool aligned) {
    std::vector<ts::Message> m{{1, wire::ZR_CREATEFORM, {ts::f::HandleC(kForm), ts::f::HandleC(1)}},
                               {kForm, wire::ZR_SETSTYLE, {ts::f::Int(kFormStyle)}},
                               {kForm, wire::ZR_SETTEXT, {ts::f::String("Formul\xE1rio")}},
                               {kForm,
                                wire::ZR_SETBOUNDS,
                                {ts::f::Boolean(false), ts::f::Coords(0), ts::f::Coords(0),
                                 ts::f::Coords(1000), ts::f::Coords(700)}},
                               {kForm, wire::ZR_FORMHASINITBLOCK, {ts::f::Boolean(true)}}};
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<uint16_t>(kFirstButton + i);
        m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {ts::f::HandleC(id), ts::f::HandleC(kForm)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {ts::f::HandleC(kForm)}});
        m.push_back({id, wire::ZR_SETTEXT, {ts::f::String("Bot\xE3o " + std::to_string(i))}});
        m.push_back(
            {id,
             wire::ZR_SETBOUNDS,
             {ts::f::Boolean(false), ts::f::Coords(int16_t(10 + (i % 10) * 95)),
              ts::f::Coords(int16_t(10 + (i / 10) % 60 * 11)), ts::f::Coords(90), ts::f::Coords(24)}});
        if (aligned) m.push_back({id, wire::ZR_SETALIGN, {ts::f::Int(1 + i % 4)}});
        m.push_back({id, wire::ZR_HASSRVCLICK, {ts::f::Boolean(true)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    if (aligned) {
        // The button clicked: placed by its bounds over the docked ones, which may be squeezed
        // to nothing.
        const auto id = static_cast<uint16_t>(kFirstButton + count);
        m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {ts::f::HandleC(id), ts::f::HandleC(kForm)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {ts::f::HandleC(kForm)}});
        m.push_back({id, wire::ZR_SETTEXT, {ts::f::String("Alvo")}});
        m.push_back({id,
                     wire::ZR_SETBOUNDS,
                     {ts::f::Boolean(false), ts::f::Coords(400), ts::f::Coords(300), ts::f::Coords(90),
                      ts::f::Coords(24)}});
        m.push_back({id, wire::ZR_HASSRVCLICK, {ts::f::Boolean(true)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

}  // namespace buttonform
