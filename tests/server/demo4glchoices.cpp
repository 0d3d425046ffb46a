// The demonstration's 4GL screen: its check box, radio group and display array of orders.
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ts::demo {

namespace {

Message field4GL(uint16_t id, int line, int column, int width, const char* name, const char* type,
                 const char* items) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(column), f::HandleC(id), f::HandleC(kFourGLWindow), f::String(name),
             f::Int(width), f::String(type), f::String(""), f::String(items), f::Int(1)}};
}

Message displayTo(uint16_t id, const std::string& value) {
    return {id, wire::ZR_4GLDISPLAYTO, {f::String(value), f::Char('C'), f::Boolean(false), f::Int(0)}};
}

uint16_t orderField(int line, int column) {
    return uint16_t(kFourGLFirstOrderField + line * 2 + column);
}

} // namespace

void addFourGLChoices(std::vector<Message>& m) {
    for (const FormLine4GL& l : kFourGLChoiceLines)
        m.push_back({kFourGLWindow,
                     wire::ZR_4GLDISPLAYFORMLINE,
                     {f::Int(l.line), f::Int(l.column), f::String(l.text), f::HandleC(0)}});
    m.push_back(field4GL(kFourGLUrgent, 7, 14, 1, "urgente", "CHECK", "S N {}"));
    m.push_back(displayTo(kFourGLUrgent, "S"));
    m.push_back(field4GL(kFourGLKind, 8, 14, 18, "tipo", "RADIO",
                         "F {Pessoa f\xED"
                         "sica} J {Pessoa jur\xED"
                         "dica}"));
    m.push_back(displayTo(kFourGLKind, "J"));
    for (int line = 0; line < kFourGLOrderLines; ++line) {
        m.push_back(field4GL(orderField(line, 0), kFourGLOrderTop + line, 36, 6, "pedido", "", ""));
        m.push_back(field4GL(orderField(line, 1), kFourGLOrderTop + line, 44, 9, "valor", "", ""));
    }
    // The form's display ends again: the fields made after its first end show.
    m.push_back({kFourGLWindow, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
    m.push_back(
        {1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kFourGLOrders4GL), f::HandleC(kFourGLWindow)}});
    for (int line = 0; line < kFourGLOrderLines; ++line)
        m.push_back(
            {kFourGLOrders4GL,
             wire::ZR_4GLARRAYIDSINPUTS,
             {f::StringList({std::to_string(orderField(line, 0)), std::to_string(orderField(line, 1))})}});
    m.push_back({kFourGLOrders4GL, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
    for (Message& shown : FourGLOrderList{}.show())
        m.push_back(std::move(shown));
}

std::vector<Message> FourGLOrderList::show() const {
    std::vector<Message> m;
    for (int line = 0; line < kFourGLOrderLines; ++line) {
        const int row = top + line;
        for (int column = 0; column < 2; ++column)
            m.push_back(displayTo(orderField(line, column),
                                  row < kFourGLOrderRows ? kFourGLOrders[row][column] : ""));
    }
    m.push_back({kFourGLOrders4GL, wire::ZR_4GLARRAYSCROLL, {f::Int(kFourGLOrderRows), f::Int(top)}});
    m.push_back({kFourGLOrders4GL, wire::ZR_4GLSETARRAYROW, {f::Int(0)}});
    return m;
}

bool FourGLOrderList::scroll(const std::string& key, std::vector<Message>& pack) {
    const int last = kFourGLOrderRows - kFourGLOrderLines;
    int to;
    if (key == "DOWN")
        to = top + 1;
    else if (key == "UP")
        to = top - 1;
    else if (key == "NEXTPAGE")
        to = top + kFourGLOrderLines;
    else if (key == "PREVPAGE")
        to = top - kFourGLOrderLines;
    else if (key == "CONTROL-HOME")
        to = 0;
    else if (key == "CONTROL-END")
        to = last;
    else
        return false;
    top = std::clamp(to, 0, last);
    pack = show();
    pack.push_back({kFourGLMain, wire::ZR_4GLENTERMENU, {f::String("")}});
    pack.push_back({kFourGLMain, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}});
    return true;
}

} // namespace ts::demo
