#pragma once
// A form that is a top-level window of its own ("Pedidos", object 100; no workspace), with a server
// button ("Gravar", object 101): made by ZR_CREATEFORM, or by ZR_CREATEDIALOG with `dialog`.
#include "tests/server/codec.h"
#include "tests/support/wirecodes.h"
#include "tests/server/demo.h"

#include <vector>

namespace pedidos {

constexpr uint16_t kForm = 100, kButton = 101;

inline std::vector<ts::Message> messages(bool dialog = false) {
    namespace f = ts::f;
    return {{1, dialog ? wire::ZR_CREATEDIALOG : wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
            {kForm, wire::ZR_SETSTYLE, {f::Int(ts::demo::kFormStyle)}},
            {kForm, wire::ZR_SETTEXT, {f::String("Pedidos")}},
            {kForm, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(100), f::Coords(100), f::Coords(400), f::Coords(300)}},
            {1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(kButton), f::HandleC(kForm)}},
            {kButton, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
            {kButton, wire::ZR_SETTEXT, {f::String("Gravar")}},
            {kButton, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(20), f::Coords(20), f::Coords(100), f::Coords(30)}},
            {kButton, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
            {kForm, wire::ZR_SHOW, {}},
            {kForm, wire::ZR_FORMACTIVATE, {}}};
}

}  // namespace pedidos
