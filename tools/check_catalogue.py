#!/usr/bin/env python3
"""Checks the message catalogue (remote/messages/catalogue/*.msg) against the rules of its FORMAT.md.

Usage: check_catalogue.py [catalogue folder]. Prints "file:line: message" for every fault and exits 1
when there is one. Standard library only; the build's generator makes the same checks, this one can be
run on its own while the catalogue is being written.
"""
import pathlib
import re
import sys

KINDS = set("""HandleC HandleF HandleT HandleW Int Uint Uint16 Coords Color Char Boolean Byte keyCode
    Word Datetime Double FileTime String StringList StringArray BinaryBuffer BinaryBufferList Stream
    Value Variant VariantList""".split())
OPTIONS = {"answers", "waits", "irregular", "noname"}
RESERVED = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
    char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
    co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
    export extern false float for friend goto if inline int long mutable namespace new noexcept not
    not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
    return short signed sizeof static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
    wchar_t while xor xor_eq
    ownerHook lock flags objectId code batch next answerFlags released runningFlag""".split())
CODE_RE = re.compile(r"0x[0-9A-Fa-f]{4}$")
NAME_RE = re.compile(r"[A-Z][A-Z0-9_]*$")
TOPIC_RE = re.compile(r"[a-z][a-z0-9_-]*$")
FIELD_RE = re.compile(r"[a-z][A-Za-z0-9]*$")


def check(folder):
    errors = []
    codes = {}    # code -> where
    ops = {}      # operation number -> (name, where)
    topics = {}   # topic -> where
    groups = []   # [where, expected, counted]

    def err(where, text):
        errors.append(f"{where}: {text}")

    def use_code(where, token, name):
        if not CODE_RE.match(token):
            err(where, f"bad code {token!r}")
            return
        value = int(token, 16)
        if value in codes:
            err(where, f"code 0x{value:04X} already used at {codes[value]}")
        codes[value] = where
        op = value & 0x3FFF
        if op in ops and ops[op][0] != name:
            err(where, f"operation {op} is {ops[op][0]} at {ops[op][1]}")
        ops.setdefault(op, (name, where))

    for path in sorted(pathlib.Path(folder).glob("*.msg")):
        message = None   # (direction, set of field names)
        group = None
        for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path.name}:{number}"
            tokens = raw.split("#", 1)[0].split()
            if not tokens:
                continue
            word, rest = tokens[0], tokens[1:]
            if word == "group":
                message = None
                if len(rest) != 2 or not TOPIC_RE.match(rest[0]) or not rest[1].isdigit():
                    err(where, "expected: group <topic> <count>")
                    continue
                if rest[0] in topics:
                    err(where, f"topic {rest[0]} already used at {topics[rest[0]]}")
                topics[rest[0]] = where
                group = [where, int(rest[1]), 0]
                groups.append(group)
            elif word == "message":
                if len(rest) < 3 or not NAME_RE.match(rest[1]) or rest[2] not in ("recv", "send"):
                    err(where, "expected: message <CODE> <NAME> <recv|send> [options]")
                    message = None
                    continue
                use_code(where, rest[0], rest[1])
                for option in rest[3:]:
                    if option not in OPTIONS:
                        err(where, f"unknown option {option!r}")
                if "answers" in rest[3:] and rest[2] != "recv":
                    err(where, "answers on a send message")
                if "waits" in rest[3:] and rest[2] != "send":
                    err(where, "waits on a recv message")
                if group is None:
                    err(where, "message before any group line")
                else:
                    group[2] += 1
                message = set()
            elif word in ("req", "ans"):
                if message is None:
                    err(where, f"{word} outside a message")
                elif len(rest) != 2 or rest[0] not in KINDS:
                    err(where, f"expected: {word} <KIND> <field>")
                elif not FIELD_RE.match(rest[1]) or rest[1] in RESERVED:
                    err(where, f"bad or reserved field name {rest[1]!r}")
                elif rest[1] in message:
                    err(where, f"field {rest[1]} used twice")
                else:
                    message.add(rest[1])
            elif word == "name":
                message = None
                if len(rest) != 2 or not NAME_RE.match(rest[1]):
                    err(where, "expected: name <CODE> <NAME>")
                else:
                    use_code(where, rest[0], rest[1])
            else:
                err(where, f"unknown keyword {word!r}")
    for where, expected, counted in groups:
        if expected != counted:
            err(where, f"group holds {counted} messages, {expected} expected")
    return errors


def main(argv):
    folder = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "remote/messages/catalogue"
    errors = check(folder)
    for line in errors:
        print(line)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
