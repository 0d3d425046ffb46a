#pragma once
// A form that is a top-level window of its own ("Pedidos", object 100; no workspace), with a server
// button ("Gravar", object 101): made by ZR_CREATEFORM, or by ZR_CREATEDIALOG with `dialog`.
#include "tests/server/codec.h"
#include "tests/server/demo.h"

#include <vector>

namespace pedidos {

constexpr uint16_t kForm = 100, kButton = 101;

inline std::vector<ts::Message> messages(bool dialog = false) {
    namespace f = ts::f;
    constexpr uint16_t kCreateForm = 0x002E, kCreateDialog = 0x0207, kSetStyle = 0x00F1, kSetText = 0x00F2,
                       kSetBounds = 0x00C6, kShow = 0x00F7, kFormActivate = 0x8062, kCreatePushButton = 0x0043,
                       kSetParentWindow = 0x00E9, kHasSrvClick = 0x0085;
    return {{1, dialog ? kCreateDialog : kCreateForm, {f::HandleC(kForm), f::HandleC(1)}},
            {kForm, kSetStyle, {f::Int(ts::demo::kFormStyle)}},
            {kForm, kSetText, {f::String("Pedidos")}},
            {kForm, kSetBounds, {f::Boolean(false), f::Coords(100), f::Coords(100), f::Coords(400), f::Coords(300)}},
            {1, kCreatePushButton, {f::HandleC(kButton), f::HandleC(kForm)}},
            {kButton, kSetParentWindow, {f::HandleC(kForm)}},
            {kButton, kSetText, {f::String("Gravar")}},
            {kButton, kSetBounds, {f::Boolean(false), f::Coords(20), f::Coords(20), f::Coords(100), f::Coords(30)}},
            {kButton, kHasSrvClick, {f::Boolean(true)}},
            {kForm, kShow, {}},
            {kForm, kFormActivate, {}}};
}

}  // namespace pedidos
