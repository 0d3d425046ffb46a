#pragma once
// The form of push buttons that the form and start-up benchmarks send, and the codes it uses.
#include "tests/server/codec.h"

#include <string>
#include <vector>

namespace buttonform {

constexpr uint16_t kForm = 100, kFirstButton = 1000;
constexpr uint16_t kCreateForm = 0x002E, kCreatePushButton = 0x0043, kSetParentWindow = 0x00E9;
constexpr uint16_t kSetStyle = 0x00F1, kSetText = 0x00F2, kSetBounds = 0x00C6, kSetAlign = 0x00BE;
constexpr uint16_t kHasSrvClick = 0x0085, kShow = 0x00F7, kInitBlock = 0x0206, kFormActivate = 0x8062;
constexpr uint16_t kFormEnd = 0x0063, kFree = 0x0167, kFormStart = 0x8064, kClick = 0x8021;
constexpr int32_t kFormStyle = 0x00CB0000;

// A form of `count` push buttons in a grid (or docked in turn to the four sides and the client
// area, `aligned`), every one reporting clicks, started with an init block.
inline std::vector<ts::Message> buttonForm(int count, bool aligned) {
    std::vector<ts::Message> m{{1, kCreateForm, {ts::f::HandleC(kForm), ts::f::HandleC(1)}},
                               {kForm, kSetStyle, {ts::f::Int(kFormStyle)}},
                               {kForm, kSetText, {ts::f::String("Formul\xE1rio")}},
                               {kForm, kSetBounds, {ts::f::Boolean(false), ts::f::Coords(0), ts::f::Coords(0), ts::f::Coords(1000), ts::f::Coords(700)}},
                               {kForm, kInitBlock, {ts::f::Boolean(true)}}};
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<uint16_t>(kFirstButton + i);
        m.push_back({1, kCreatePushButton, {ts::f::HandleC(id), ts::f::HandleC(kForm)}});
        m.push_back({id, kSetParentWindow, {ts::f::HandleC(kForm)}});
        m.push_back({id, kSetText, {ts::f::String("Bot\xE3o " + std::to_string(i))}});
        m.push_back({id, kSetBounds, {ts::f::Boolean(false), ts::f::Coords(int16_t(10 + (i % 10) * 95)),
                                      ts::f::Coords(int16_t(10 + (i / 10) % 60 * 11)), ts::f::Coords(90), ts::f::Coords(24)}});
        if (aligned) m.push_back({id, kSetAlign, {ts::f::Int(1 + i % 4)}});
        m.push_back({id, kHasSrvClick, {ts::f::Boolean(true)}});
        m.push_back({id, kShow, {}});
    }
    if (aligned) {
        // The button clicked: placed by its bounds over the docked ones, which may be squeezed
        // to nothing.
        const auto id = static_cast<uint16_t>(kFirstButton + count);
        m.push_back({1, kCreatePushButton, {ts::f::HandleC(id), ts::f::HandleC(kForm)}});
        m.push_back({id, kSetParentWindow, {ts::f::HandleC(kForm)}});
        m.push_back({id, kSetText, {ts::f::String("Alvo")}});
        m.push_back({id, kSetBounds, {ts::f::Boolean(false), ts::f::Coords(400), ts::f::Coords(300), ts::f::Coords(90), ts::f::Coords(24)}});
        m.push_back({id, kHasSrvClick, {ts::f::Boolean(true)}});
        m.push_back({id, kShow, {}});
    }
    m.push_back({kForm, kShow, {}});
    m.push_back({kForm, kFormActivate, {}});
    return m;
}

}  // namespace buttonform
