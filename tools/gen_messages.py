#!/usr/bin/env python3
"""Generates the protocol message code from the catalogue (remote/messages/catalogue/*.msg).

The catalogue format is described in remote/messages/catalogue/FORMAT.md. Two outputs, both written
under --out (into <out>/remote/messages/), each chosen by its own flag:

  --names    message_codes.h      code constants, messageName(), the catalogue table for checks
             message_names.cpp    the name table and the catalogue table
  --classes  messages_<file>.h    one header per catalogue file: its MESSAGE_<NAME> classes
             messages_<file>.cpp  their constructors and Read/Write bodies
             all_messages.h       includes every messages_<file>.h
             message_factory.h/.cpp   createMessage() and createAndReadMessage()
  --mirror   message_mirror.h/.cpp    for checks: each class's fields the other way round (a received
                                      class writes its request and reads its answer)

Without either flag the catalogue is only checked. Any error in the catalogue is printed as
"file:line: text" and the exit status is 1; nothing is written then.

Only the Python 3 standard library is used.
"""

import argparse
import os
import re
import sys

BIT_COMMIT = 0x8000
BIT_END = 0x4000
OP_MASK = 0x3FFF

# kind -> (member type, initialiser or None, read call, write call).
# {m} is the member. None as a call: the field cannot travel in that direction.
KINDS = {
    "HandleC": ("uint16_t", "0", "reader.ReadZRHandleC({m}, -1)", "reader.WriteZRHandleC({m}, -1)"),
    "HandleF": ("uint32_t", "0", "reader.ReadZRHandleF({m}, -1)", "reader.WriteZRHandleF({m}, -1)"),
    "HandleT": ("uint32_t", "0", "reader.ReadZRHandleT({m}, -1)", "reader.WriteZRHandleT({m}, -1)"),
    "HandleW": ("uint32_t", "0", "reader.ReadZRHandleW({m}, -1)", "reader.WriteZRHandleW({m}, -1)"),
    "Int": ("int32_t", "0", "reader.ReadZRInt({m}, -1)", "reader.WriteZRInt({m}, -1)"),
    "Uint": ("uint32_t", "0", "reader.ReadZRUint({m}, -1)", "reader.WriteZRUint({m}, -1)"),
    "Uint16": ("uint16_t", "0", "reader.ReadZRUint16({m}, -1)", "reader.WriteZRUint16({m}, -1)"),
    "Coords": ("int16_t", "0", "reader.ReadZRCoords({m}, -1)", "reader.WriteZRCoords({m}, -1)"),
    "Color": ("uint32_t", "0", "reader.ReadZRColor({m}, -1)", "reader.WriteZRColor({m}, -1)"),
    "Char": ("char", "0", "reader.ReadZRChar({m}, -1)", "reader.WriteZRChar({m}, -1)"),
    "Boolean": ("bool", "false", "reader.ReadZRBoolean({m}, -1)", "reader.WriteZRBoolean({m}, -1)"),
    "Byte": ("uint8_t", "0", "reader.ReadZRByte({m}, -1)", "reader.WriteZRByte({m}, -1)"),
    "keyCode": ("uint16_t", "0", "reader.ReadZRkeyCode({m}, -1)", "reader.WriteZRkeyCode({m}, -1)"),
    "Word": ("uint16_t", "0", "reader.ReadZrWord({m}, -1)", "reader.WriteZrWord({m}, -1)"),
    "Datetime": ("double", "0", "reader.ReadZRDatetime({m}, -1)", "reader.WriteZRDatetime({m}, -1)"),
    "Double": ("double", "0", "reader.ReadZRDouble({m}, -1)", "reader.WriteZRDouble({m}, -1)"),
    "FileTime": ("uint64_t", "0", "reader.ReadZrFileTime({m}, -1)", "reader.WriteZrFileTime({m}, -1)"),
    "String": ("tString", None, "reader.ReadZRString({m}, -1)", "reader.WriteZRString({m}, -1)"),
    "StringList": ("tStringList", None, "reader.ReadStringList({m})", "reader.WriteStringArray({m})"),
    "StringArray": ("tStringList", None, "reader.ReadStringList({m})", "reader.WriteStringArray({m})"),
    "BinaryBuffer": ("tBinBlock", None, "reader.ReadBinaryBuffer({m}, -1)", "reader.WriteBinaryBuffer({m}, -1)"),
    "BinaryBufferList": ("tBinaryList", None, "reader.ReadBinaryBufferList({m}, -1)",
                         "reader.WriteBinaryBufferList({m}, -1)"),
    "Stream": ("TMemoryStream", None, None, "reader.WriteZRStream({m}, -1)"),
    "Value": ("TValue", None, "reader.ReadZRValue({m}, -1)", "reader.WriteZRValue({m}, -1)"),
    "Variant": ("tVariant", None, "reader.ReadZRVariant({m}, -1)", "reader.WriteZRVariant({m}, -1)"),
    "VariantList": ("tVariantList", None, "reader.ReadZRVariantList({m}, -1)", "reader.WriteZRVariantList({m}, -1)"),
}

# Header that defines each member type. READER: the header of the connection's typed field reader
# (--reader-header), which defines the reader's own record tBinBlock.
READER = "<reader>"
TYPE_HEADERS = {
    "tString": "lib_base/stringz.h",
    "tStringList": "lib_base/stringlist.h",
    "TValue": "lib_base/tvalue.h",
    "tVariant": "lib_base/variant.h",
    "tVariantList": "lib_base/variant.h",
    "tBinBlock": READER,
    "tBinaryList": "lib_base/binarybuffer.h",
    "TMemoryStream": "lib_base/memstream.h",
}

OPTIONS = {"answers", "waits", "irregular", "noname"}
DIRECTIONS = {"recv", "send"}

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend
goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union
unsigned using virtual void volatile wchar_t while xor xor_eq final override
""".split())
# Qt's keyword macros (signals, slots, emit, foreach, forever and their Q_ forms): a member of that
# name breaks every file that includes the generated header after a Qt header.
QT_KEYWORDS = {"signals", "slots", "emit", "foreach", "forever"}
# Members of the message base classes that a field would hide, and the generated class's own names.
BASE_MEMBERS = {"ownerHook", "lock", "flags", "objectId", "code", "batch", "next", "answerFlags",
                "released", "runningFlag", "reader"}
RESERVED = CPP_KEYWORDS | QT_KEYWORDS | BASE_MEMBERS

CODE_RE = re.compile(r"^0x[0-9A-Fa-f]{4}$")
NAME_RE = re.compile(r"^[A-Z][A-Z0-9_]*$")
FIELD_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
TOPIC_RE = re.compile(r"^[a-z][a-z0-9_-]*$")
FILE_RE = re.compile(r"^[a-z][a-z0-9_]*\.msg$")


class CatalogueError(Exception):
    def __init__(self, errors):
        super().__init__("\n".join(errors))
        self.errors = errors


class Field:
    def __init__(self, kind, name, where):
        self.kind, self.name, self.where = kind, name, where


def _option(word):
    """A read-only flag of a message: is the option given on its message line?"""
    return property(lambda self: word in self.options)


class Message:
    def __init__(self, code, name, direction, options, where, group, stem):
        self.code, self.name, self.direction = code, name, direction
        self.options, self.where, self.group, self.stem = options, where, group, stem
        self.req, self.ans = [], []

    answers = _option("answers")
    waits = _option("waits")
    irregular = _option("irregular")
    noname = _option("noname")

    @property
    def class_name(self):
        return "MESSAGE_" + self.name


class Name:
    def __init__(self, code, name, where):
        self.code, self.name, self.where = code, name, where


class Group:
    def __init__(self, topic, count, where, stem):
        self.topic, self.count, self.where, self.stem = topic, count, where, stem
        self.messages = []


class Catalogue:
    def __init__(self):
        self.messages = []
        self.names = []
        self.groups = []
        self.stems = []


def flag_text(name, code):
    """The name with the flag bits of the code: "ZR_QUIT | BIT_COMMIT"."""
    text = name
    if code & BIT_END:
        text += " | BIT_END"
    if code & BIT_COMMIT:
        text += " | BIT_COMMIT"
    return text


def parse(paths):
    """Reads and checks the catalogue files; raises CatalogueError with every problem found."""
    cat = Catalogue()
    errors = []

    def err(where, text):
        errors.append("%s: %s" % (where, text))

    def check_code_and_name(where, code, name):
        ok = True
        if not CODE_RE.match(code):
            err(where, "bad code '%s' (four hex digits: 0x816D)" % code)
            ok = False
        if not NAME_RE.match(name):
            err(where, "bad name '%s' ([A-Z][A-Z0-9_]*, without flag texts)" % name)
            ok = False
        return ok

    for path in sorted(paths, key=os.path.basename):
        base = os.path.basename(path)
        stem = base[:-4] if base.endswith(".msg") else base
        if not FILE_RE.match(base):
            err(path, "catalogue file names are lower-case words ending in .msg ([a-z][a-z0-9_]*.msg)")
        if stem in cat.stems:
            err(path, "a catalogue file named %s is given twice" % base)
            continue
        cat.stems.append(stem)
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except (OSError, UnicodeDecodeError) as e:
            err(path, "cannot read: %s" % e)
            continue
        group = None
        current = None
        for number, raw in enumerate(lines, 1):
            where = "%s:%d" % (path, number)
            line = raw.split("#", 1)[0]
            tokens = line.split()
            if not tokens:
                continue
            keyword = tokens[0]
            if keyword == "group":
                current = None
                if len(tokens) != 3:
                    err(where, "expected: group <topic> <class-count>")
                    continue
                topic, count = tokens[1], tokens[2]
                if not TOPIC_RE.match(topic):
                    err(where, "bad topic '%s' (lower-case word: [a-z][a-z0-9_-]*)" % topic)
                if not re.match(r"^[0-9]+$", count):
                    err(where, "bad class count '%s' (a decimal number)" % count)
                    continue
                group = Group(topic, int(count), where, stem)
                cat.groups.append(group)
            elif keyword == "message":
                current = None
                if len(tokens) < 4:
                    err(where, "expected: message <CODE> <NAME> <recv|send> [answers] [waits] [irregular] [noname]")
                    continue
                code, name, direction, options = tokens[1], tokens[2], tokens[3], tokens[4:]
                ok = check_code_and_name(where, code, name)
                if direction not in DIRECTIONS:
                    err(where, "bad direction '%s' (recv or send)" % direction)
                    ok = False
                seen = set()
                for option in options:
                    if option not in OPTIONS:
                        err(where, "unknown option '%s' (answers, waits, irregular, noname)" % option)
                        ok = False
                    elif option in seen:
                        err(where, "option '%s' given twice" % option)
                        ok = False
                    seen.add(option)
                if direction == "send" and "answers" in seen:
                    err(where, "'answers' is for recv messages (a sent message waits: 'waits')")
                    ok = False
                if direction == "recv" and "waits" in seen:
                    err(where, "'waits' is for send messages (a received message answers: 'answers')")
                    ok = False
                if group is None:
                    err(where, "message before the first group line of this file")
                if not ok:
                    continue
                current = Message(int(code, 16), name, direction, seen, where, group, stem)
                cat.messages.append(current)
                if group is not None:
                    group.messages.append(current)
            elif keyword in ("req", "ans"):
                if len(tokens) != 3:
                    err(where, "expected: %s <KIND> <field>" % keyword)
                    continue
                if current is None:
                    err(where, "'%s' line without a message line above it" % keyword)
                    continue
                kind, field = tokens[1], tokens[2]
                ok = True
                if kind not in KINDS:
                    err(where, "unknown kind '%s' (one of: %s)" % (kind, " ".join(KINDS)))
                    ok = False
                if not FIELD_RE.match(field):
                    err(where, "bad field name '%s' (lowerCamel: [a-z][A-Za-z0-9]*)" % field)
                    ok = False
                elif field in RESERVED:
                    err(where, "field name '%s' is reserved (a C++ keyword or a member of the message "
                               "base classes); choose another name" % field)
                    ok = False
                elif any(f.name == field for f in current.req + current.ans):
                    err(where, "field '%s' given twice in %s" % (field, current.name))
                    ok = False
                if ok:
                    reads = (keyword == "req") == (current.direction == "recv")
                    if reads and KINDS[kind][2] is None:
                        err(where, "a %s field cannot be read (only written)" % kind)
                        ok = False
                if ok and keyword == "ans" and current.direction == "recv" and not current.answers:
                    err(where, "answer field of %s, which does not answer (add 'answers')" % current.name)
                    ok = False
                if ok and keyword == "ans" and current.direction == "send" and not current.waits:
                    err(where, "answer field of %s, whose sender does not wait for the answer" % current.name)
                    ok = False
                if ok:
                    (current.req if keyword == "req" else current.ans).append(Field(kind, field, where))
            elif keyword == "name":
                current = None
                if len(tokens) != 3:
                    err(where, "expected: name <CODE> <NAME>")
                    continue
                code, name = tokens[1], tokens[2]
                if check_code_and_name(where, code, name):
                    cat.names.append(Name(int(code, 16), name, where))
            else:
                current = None
                err(where, "unknown line '%s' (group, message, req, ans or name)" % keyword)

    # Checks across the whole catalogue.
    by_code = {}
    by_op = {}
    by_name = {}
    for entry in cat.messages + cat.names:
        what = "message" if isinstance(entry, Message) else "name"
        if entry.code in by_code:
            err(entry.where, "code 0x%04X already used at %s" % (entry.code, by_code[entry.code].where))
        else:
            by_code[entry.code] = entry
        op = entry.code & OP_MASK
        if op in by_op and by_op[op].name != entry.name:
            err(entry.where, "operation %d (0x%04X) is named %s at %s, here %s"
                % (op, op, by_op[op].name, by_op[op].where, entry.name))
        else:
            by_op.setdefault(op, entry)
        if entry.name in by_name and (by_name[entry.name].code & OP_MASK) != op:
            err(entry.where, "%s is operation %d at %s, here %d"
                % (entry.name, by_name[entry.name].code & OP_MASK, by_name[entry.name].where, op))
        else:
            by_name.setdefault(entry.name, entry)
        if what == "message" and entry.direction == "recv" and entry.code & BIT_END:
            err(entry.where, "a received message cannot carry BIT_END (it would end the exchange)")
    topics = {}
    for group in cat.groups:
        if group.topic in topics:
            err(group.where, "topic '%s' already used at %s" % (group.topic, topics[group.topic].where))
        else:
            topics[group.topic] = group
        if len(group.messages) != group.count:
            err(group.where, "group '%s' declares %d classes but holds %d"
                % (group.topic, group.count, len(group.messages)))
    if errors:
        raise CatalogueError(errors)
    return cat


# ---------------------------------------------------------------------------------------------
# Output

HEADER_NOTE = "// Generated by tools/gen_messages.py from remote/messages/catalogue/*.msg. Do not edit.\n"


def write_if_changed(path, text):
    """Writes only when the content differs, so that unchanged outputs do not trigger rebuilds."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def constants(cat):
    """Operation number per name, sorted by number."""
    ops = {}
    for entry in cat.messages + cat.names:
        ops[entry.name] = entry.code & OP_MASK
    return sorted(ops.items(), key=lambda item: (item[1], item[0]))


def gen_codes_header(cat):
    out = [HEADER_NOTE, "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n#include <span>\n\n"]
    out.append("// Message codes: the operation number (bits 13-0); the code on the wire adds the flag bits,\n"
               "// e.g. ZR_QUIT | BIT_COMMIT.\n")
    out.append("enum : uint16_t {\n    BIT_COMMIT = 0x8000,\n    BIT_END = 0x4000,\n")
    for name, op in constants(cat):
        out.append("    %s = 0x%04X,\n" % (name, op))
    out.append("};\n\n")
    out.append("// The name of a full 16-bit code with its flag texts (\"ZR_QUIT | BIT_COMMIT\"), or \"MSG_UNKNOWN\".\n"
               "// The text is static; any thread may call this.\n"
               "const char* messageName(uint16_t code);\n\n")
    out.append("// The catalogue as data, for checks and tools.\n"
               "enum class MessageKind : uint8_t { NameOnly, Receive, Send };\n\n"
               "struct MessageCatalogueEntry {\n"
               "    uint16_t code;      // full code, flag bits included\n"
               "    const char* name;   // without flag texts\n"
               "    MessageKind kind;\n"
               "    bool answers;       // Receive: the class answers\n"
               "    bool waits;         // Send: the sender waits for the answer\n"
               "    bool named;         // has an entry in the name table\n"
               "    bool irregular;     // the class is written by hand\n"
               "    uint8_t requestFields;\n"
               "    uint8_t answerFields;\n"
               "    const char* group;  // topic of the catalogue group, nullptr for NameOnly\n"
               "    // The fields in wire order as \"<Kind> <field>\" items separated by commas\n"
               "    // (\"Int build,String program\"); \"\" when there are none.\n"
               "    const char* request;\n"
               "    const char* answer;\n"
               "};\n\n"
               "struct MessageCatalogueGroup {\n"
               "    const char* topic;\n"
               "    int classes;\n"
               "};\n\n"
               "// Every message and name of the catalogue, sorted by code.\n"
               "std::span<const MessageCatalogueEntry> messageCatalogue();\n"
               "std::span<const MessageCatalogueGroup> messageCatalogueGroups();\n")
    return "".join(out)


def field_list(fields):
    return ",".join("%s %s" % (f.kind, f.name) for f in fields)


def gen_names_source(cat):
    table = []
    for m in cat.messages:
        if not m.noname:
            table.append((m.code, flag_text(m.name, m.code)))
    for n in cat.names:
        table.append((n.code, flag_text(n.name, n.code)))
    table.sort()
    out = [HEADER_NOTE, '#include "remote/messages/message_codes.h"\n\n#include <algorithm>\n#include <iterator>\n\n']
    out.append("namespace {\n\nstruct NameEntry {\n    uint16_t code;\n    const char* text;\n};\n\n")
    if table:
        out.append("constexpr NameEntry kNames[] = {\n")
        for code, text in table:
            out.append("    {0x%04X, %s},\n" % (code, c_string(text)))
        out.append("};\n\n")
    else:
        out.append("constexpr NameEntry kNames[1] = {{0, nullptr}};\n\n")
    entries = sorted(cat.messages + cat.names, key=lambda e: e.code)
    out.append("constexpr MessageCatalogueEntry kCatalogue[] = {\n")
    for e in entries:
        if isinstance(e, Message):
            kind = "MessageKind::Receive" if e.direction == "recv" else "MessageKind::Send"
            out.append("    {0x%04X, %s, %s, %s, %s, %s, %s, %d, %d, %s, %s, %s},\n" % (
                e.code, c_string(e.name), kind, str(e.answers).lower(), str(e.waits).lower(),
                str(not e.noname).lower(), str(e.irregular).lower(), len(e.req), len(e.ans),
                c_string(e.group.topic), c_string(field_list(e.req)), c_string(field_list(e.ans))))
        else:
            out.append("    {0x%04X, %s, MessageKind::NameOnly, false, false, true, false, 0, 0, nullptr, \"\", \"\"},\n"
                       % (e.code, c_string(e.name)))
    if not entries:
        out.append("    {0, nullptr, MessageKind::NameOnly, false, false, false, false, 0, 0, nullptr, \"\", \"\"},\n")
    out.append("};\n\n")
    out.append("constexpr MessageCatalogueGroup kGroups[] = {\n")
    for g in cat.groups:
        out.append("    {%s, %d},\n" % (c_string(g.topic), g.count))
    if not cat.groups:
        out.append("    {nullptr, 0},\n")
    out.append("};\n\n}  // namespace\n\n")
    out.append("const char* messageName(uint16_t code)\n{\n")
    out.append("    const auto* end = kNames + %d;\n" % len(table))
    out.append("    const auto* it = std::lower_bound(kNames, end, code,\n"
               "                                      [](const NameEntry& e, uint16_t c) { return e.code < c; });\n"
               "    return it != end && it->code == code ? it->text : \"MSG_UNKNOWN\";\n}\n\n")
    out.append("std::span<const MessageCatalogueEntry> messageCatalogue()\n{\n"
               "    return {kCatalogue, %d};\n}\n\n" % len(entries))
    out.append("std::span<const MessageCatalogueGroup> messageCatalogueGroups()\n{\n"
               "    return {kGroups, %d};\n}\n" % len(cat.groups))
    return "".join(out)


def reads_writes(m):
    """(fields read by Read, fields written by Write) of a generated class."""
    if m.direction == "recv":
        return m.req, m.ans
    return m.ans, m.req


def gen_class_decl(m):
    base = "TReceiveMessage" if m.direction == "recv" else "TSendMessage"
    read, write = reads_writes(m)
    out = ["class %s final : public %s {\npublic:\n" % (m.class_name, base)]
    out.append("    static constexpr uint16_t Code = %s;\n" % flag_text(m.name, m.code))
    if m.direction == "recv":
        out.append("    static constexpr bool Answers = %s;\n" % str(m.answers).lower())
    else:
        out.append("    static constexpr bool Waits = %s;\n" % str(m.waits).lower())
    out.append("\n    explicit %s(uint16_t objectId);\n" % m.class_name)
    if read:
        out.append("    void Read(TConnectionReader& reader) override;\n")
    if write:
        out.append("    void Write(TConnectionReader& reader) override;\n")
    # Received classes hold their answer fields first, sent classes their request fields first.
    groups = (("answer", m.ans), ("request", m.req))
    if m.direction == "send":
        groups = groups[::-1]
    for title, fields in groups:
        if fields:
            out.append("\n    // %s fields, wire order\n" % title)
        for f in fields:
            ctype, init = KINDS[f.kind][0], KINDS[f.kind][1]
            out.append("    %s %s%s;\n" % (ctype, f.name, " = " + init if init is not None else ""))
    out.append("};\n\n")
    return "".join(out)


def gen_class_def(m):
    read, write = reads_writes(m)
    out = []
    if m.direction == "recv":
        out.append("%s::%s(uint16_t objectId) : TReceiveMessage(objectId, Code)\n{\n" % (m.class_name, m.class_name))
        if m.answers:
            out.append("    setAnswers();\n")
        out.append("}\n\n")
    else:
        out.append("%s::%s(uint16_t objectId) : TSendMessage(objectId, Code, Waits ? 1 : 0)\n{\n}\n\n"
                   % (m.class_name, m.class_name))
    for op, fields, col in (("Read", read, 2), ("Write", write, 3)):
        if not fields:
            continue
        out.append("void %s::%s(TConnectionReader& reader)\n{\n" % (m.class_name, op))
        for f in fields:
            out.append("    %s;\n" % KINDS[f.kind][col].format(m=f.name))
        out.append("}\n\n")
    return "".join(out)


def gen_classes(cat, reader_header):
    """{file name: text} of the class and factory outputs."""
    files = {}
    stems = cat.stems
    has_irregular = any(m.irregular for m in cat.messages)
    for stem in stems:
        ms = [m for m in cat.messages if m.stem == stem and not m.irregular]
        headers = sorted({reader_header if h == READER else h
                          for h in (TYPE_HEADERS.get(KINDS[f.kind][0]) for m in ms for f in m.req + m.ans)} - {None})
        h = [HEADER_NOTE, "#pragma once\n\n#include \"remote/messages/message.h\"\n"
             "#include \"remote/messages/message_codes.h\"\n"]
        h += ["#include \"%s\"\n" % header for header in headers]
        h.append("\n#include <cstdint>\n\n")
        for m in ms:
            h.append(gen_class_decl(m))
        files["messages_%s.h" % stem] = "".join(h)
        c = [HEADER_NOTE, "#include \"remote/messages/messages_%s.h\"\n\n#include \"%s\"\n\n" % (stem, reader_header)]
        if not ms:
            c.append("// This catalogue file holds no generated class.\n")
        for m in ms:
            c.append(gen_class_def(m))
        files["messages_%s.cpp" % stem] = "".join(c)
    a = [HEADER_NOTE, "#pragma once\n\n"]
    for stem in stems:
        a.append("#include \"remote/messages/messages_%s.h\"\n" % stem)
    if has_irregular:
        a.append("#include \"remote/messages/irregular.h\"\n")
    files["all_messages.h"] = "".join(a)
    files["message_factory.h"] = (
        HEADER_NOTE + "#pragma once\n\n#include <cstdint>\n\nclass TReceiveMessage;\nclass TConnectionReader;\n\n"
        "// A new object of the received message class of the full 16-bit code, constructed with objectId;\n"
        "// nullptr for any code that is not a received message's.\n"
        "TReceiveMessage* createMessage(uint16_t code, uint16_t objectId);\n\n"
        "// createMessage, then the object reads its request fields from reader. Reader failures pass to\n"
        "// the caller (the object is deleted first). nullptr, with nothing read, for an unknown code.\n"
        "TReceiveMessage* createAndReadMessage(uint16_t objectId, uint16_t code, TConnectionReader& reader);\n")
    f = [HEADER_NOTE, "#include \"remote/messages/message_factory.h\"\n\n#include \"remote/messages/all_messages.h\"\n"
         "#include \"%s\"\n\n#include <memory>\n\n" % reader_header]
    f.append("TReceiveMessage* createMessage(uint16_t code, uint16_t objectId)\n{\n    switch (code) {\n")
    for m in sorted((m for m in cat.messages if m.direction == "recv"), key=lambda m: m.code):
        f.append("    case 0x%04X: return new %s(objectId);\n" % (m.code, m.class_name))
    f.append("    default: return nullptr;\n    }\n}\n\n")
    f.append("TReceiveMessage* createAndReadMessage(uint16_t objectId, uint16_t code, TConnectionReader& reader)\n{\n"
             "    std::unique_ptr<TReceiveMessage> message(createMessage(code, objectId));\n"
             "    if (message)\n        message->Read(reader);\n"
             "    return message.release();\n}\n")
    files["message_factory.cpp"] = "".join(f)
    return files


def gen_mirror(cat, reader_header):
    """{file name: text} of the mirror functions: the fields a generated class reads, written, and the
    fields it writes, read, so that a check can compare what a class read with what was sent."""
    h = (HEADER_NOTE + "#pragma once\n\nclass TMessage;\nclass TConnectionReader;\n\n"
         "// For checks and tools. writeReadFields writes the fields that the message's Read reads (a\n"
         "// received message's request, a sent message's answer) from its members; readWrittenFields reads\n"
         "// the fields that its Write writes into its members. Both return false, doing nothing, for a code\n"
         "// without a generated class (hand-written classes included).\n"
         "bool writeReadFields(TMessage& message, TConnectionReader& reader);\n"
         "bool readWrittenFields(TMessage& message, TConnectionReader& reader);\n")
    c = [HEADER_NOTE, "#include \"remote/messages/message_mirror.h\"\n\n#include \"remote/messages/all_messages.h\"\n"
         "#include \"%s\"\n\n" % reader_header]
    ms = sorted((m for m in cat.messages if not m.irregular), key=lambda m: m.code)
    for fn, which, col in (("writeReadFields", 0, 3), ("readWrittenFields", 1, 2)):
        c.append("bool %s(TMessage& message, TConnectionReader& reader)\n{\n    switch (message.code) {\n" % fn)
        for m in ms:
            fields = reads_writes(m)[which]
            # A stream field has no length: a mirror reads it as the rest of the message, so only
            # as the last field.
            calls = [KINDS[f.kind][col] or ("reader.ReadZRStream({m}, -1)" if f is fields[-1] else None)
                     for f in fields]
            if None in calls:
                continue
            c.append("    case 0x%04X: {\n" % m.code)
            if fields:
                c.append("        auto& m = static_cast<%s&>(message);\n" % m.class_name)
            for f, call in zip(fields, calls):
                c.append("        %s;\n" % call.format(m="m." + f.name))
            c.append("        return true;\n    }\n")
        c.append("    default: return false;\n    }\n}\n\n")
    return {"message_mirror.h": h, "message_mirror.cpp": "".join(c)}


def main(argv=None):
    ap = argparse.ArgumentParser(description="Generates the protocol message code from the catalogue.")
    ap.add_argument("files", nargs="+", help="the catalogue's *.msg files")
    ap.add_argument("--out", help="output root; files go to <out>/remote/messages/")
    ap.add_argument("--names", action="store_true", help="write the code constants and the name table")
    ap.add_argument("--classes", action="store_true", help="write the message classes and the factory")
    ap.add_argument("--mirror", action="store_true", help="write the mirror functions for checks")
    ap.add_argument("--reader-header", default="lib_comm/connection_reader.h",
                    help="include path of the header that defines TConnectionReader")
    args = ap.parse_args(argv)
    if (args.names or args.classes or args.mirror) and not args.out:
        ap.error("--out is needed with --names, --classes or --mirror")
    try:
        cat = parse(args.files)
    except CatalogueError as e:
        for line in e.errors:
            print(line, file=sys.stderr)
        print("message catalogue: %d error(s)" % len(e.errors), file=sys.stderr)
        return 1
    target = os.path.join(args.out, "remote", "messages") if args.out else None
    if args.names:
        write_if_changed(os.path.join(target, "message_codes.h"), gen_codes_header(cat))
        write_if_changed(os.path.join(target, "message_names.cpp"), gen_names_source(cat))
    if args.classes:
        for name, text in gen_classes(cat, args.reader_header).items():
            write_if_changed(os.path.join(target, name), text)
    if args.mirror:
        for name, text in gen_mirror(cat, args.reader_header).items():
            write_if_changed(os.path.join(target, name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
