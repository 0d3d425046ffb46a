#!/usr/bin/env python3
"""Checks of the message catalogue generator: bad lines are reported as file:line and fail the run,
good catalogues produce the expected code. Usage: gen_messages_test.py <gen_messages.py> <catalogue dir>"""

import contextlib
import glob
import importlib.util
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
CATALOGUE = None


def load_generator():
    found = importlib.util.spec_from_file_location("gen_messages", GENERATOR)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Base(unittest.TestCase):
    def setUp(self):
        self.gen = load_generator()
        self.dir = tempfile.mkdtemp(prefix="gen_messages_test_")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def errors(self, *files):
        with self.assertRaises(self.gen.CatalogueError) as ctx:
            self.gen.parse(list(files))
        return ctx.exception.errors


GOOD = """\
group demo 2
message 0x816D ZR_QUIT recv          # no answer although BIT_COMMIT
message 0x0137 ZR_VALID send waits
    req String fromNode
    req String toNode
    ans Boolean accepted
name 0xC16E ZR_RETURN
"""


class BadLines(Base):
    CASES = [
        # (text, line, expected part of the message)
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Foo x\n", 3, "unknown kind 'Foo'"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Int\n", 3, "expected: req <KIND> <field>"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Int Bad\n", 3, "bad field name 'Bad'"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Int code\n", 3, "field name 'code' is reserved"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Int default\n", 3, "field name 'default' is reserved"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    ans Int slots\n", 3, "field name 'slots' is reserved"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Int x\n    ans Int x\n", 4, "field 'x' given twice"),
        ("group demo 1\nmessage 0x001 ZR_A recv\n", 2, "bad code '0x001'"),
        ("group demo 1\nmessage 0x0001 zr_a recv\n", 2, "bad name 'zr_a'"),
        ("group demo 1\nmessage 0x0001 ZR_A both\n", 2, "bad direction 'both'"),
        ("group demo 1\nmessage 0x0001 ZR_A recv answer\n", 2, "unknown option 'answer'"),
        ("group demo 1\nmessage 0x0001 ZR_A recv noname noname\n", 2, "option 'noname' given twice"),
        ("group demo 1\nmessage 0x0001 ZR_A recv waits\n", 2, "'waits' is for send messages"),
        ("group demo 1\nmessage 0x0001 ZR_A send answers\n", 2, "'answers' is for recv messages"),
        ("message 0x0001 ZR_A recv\n", 1, "message before the first group line"),
        ("req Int x\n", 1, "without a message line above it"),
        ("name 0x0001 ZR_A\n    req Int x\n", 2, "without a message line above it"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\ngroup other 0\n    req Int x\n", 4, "without a message line"),
        ("messages 0x0001 ZR_A recv\n", 1, "unknown line 'messages'"),
        ("group demo\n", 1, "expected: group <topic> <class-count>"),
        ("group Demo 0\n", 1, "bad topic 'Demo'"),
        ("group demo x\n", 1, "bad class count 'x'"),
        ("group demo 2\nmessage 0x0001 ZR_A recv\n", 1, "group 'demo' declares 2 classes but holds 1"),
        ("group demo 0\nmessage 0x0001 ZR_A recv\n", 1, "group 'demo' declares 0 classes but holds 1"),
        ("group demo 0\ngroup demo 0\n", 2, "topic 'demo' already used"),
        ("name 0x0001 ZR_A\nname 0x0001 ZR_B\n", 2, "code 0x0001 already used"),
        ("name 0x0001 ZR_A\nname 0x8001 ZR_B\n", 2, "operation 1 (0x0001) is named ZR_A"),
        ("name 0x0001 ZR_A\nname 0x0002 ZR_A\n", 2, "ZR_A is operation 1"),
        ("group demo 1\nmessage 0x4001 ZR_A recv\n", 2, "cannot carry BIT_END"),
        ("group demo 1\nmessage 0x0001 ZR_A recv\n    req Stream data\n", 3, "a Stream field cannot be read"),
        ("group demo 1\nmessage 0x0001 ZR_A send\n    ans Stream data\n", 3, "a Stream field cannot be read"),
        ("name 0x0001\n", 1, "expected: name <CODE> <NAME>"),
        ("group demo 1\nmessage 0x8001 ZR_A recv\n    ans Int x\n", 3, "which does not answer"),
        ("group demo 1\nmessage 0x8001 ZR_A send\n    ans Int x\n", 3, "does not wait for the answer"),
    ]

    def test_each_bad_line_is_reported_with_file_and_line(self):
        for text, line, expected in self.CASES:
            with self.subTest(text=text):
                path = self.write("demo.msg", text)
                errors = self.errors(path)
                self.assertTrue(any(e.startswith("%s:%d: " % (path, line)) and expected in e for e in errors),
                                "expected %s:%d: ...%s... in %r" % (path, line, expected, errors))

    def test_duplicates_across_files(self):
        a = self.write("alpha.msg", "group alpha 1\nmessage 0x8021 ZR_CLICK send waits\n")
        b = self.write("beta.msg", "group alpha 1\nmessage 0x8021 ZR_CLICK2 recv\n")
        errors = self.errors(a, b)
        self.assertTrue(any(e.startswith(b + ":2:") and "code 0x8021 already used at " + a + ":2" in e
                            for e in errors), errors)
        self.assertTrue(any(e.startswith(b + ":1:") and "topic 'alpha' already used" in e for e in errors), errors)

    def test_one_operation_may_appear_under_one_name_only_once_per_code(self):
        # Same operation and name under two flag combinations is accepted (a name-only code and a class).
        path = self.write("demo.msg", "group demo 1\nmessage 0x8001 ZR_A recv\nname 0x0001 ZR_A\n")
        cat = self.gen.parse([path])
        self.assertEqual(len(cat.messages), 1)
        self.assertEqual(len(cat.names), 1)

    def test_bad_file_name(self):
        path = self.write("Bad-Name.msg", "")
        self.assertTrue(any("catalogue file names" in e for e in self.errors(path)))

    def test_every_error_is_reported_at_once(self):
        path = self.write("demo.msg", "group demo 1\nmessage 0x0001 ZR_A recv\n    req Foo x\n    req Int y y\nbogus\n")
        self.assertEqual(len(self.errors(path)), 3)

    def test_main_fails_and_writes_nothing(self):
        path = self.write("demo.msg", GOOD + "message 0x0002 ZR_B recv\n    req Nope z\n")
        out = os.path.join(self.dir, "out")
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            status = self.gen.main(["--names", "--classes", "--out", out, path])
        self.assertEqual(status, 1)
        self.assertIn("%s:9: unknown kind 'Nope'" % path, stderr.getvalue())
        self.assertFalse(os.path.exists(out))

    def test_command_line_exit_status(self):
        path = self.write("demo.msg", "group demo 1\n")
        run = subprocess.run([sys.executable, GENERATOR, path], capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn(path + ":1: group 'demo' declares 1 classes but holds 0", run.stderr)


class Output(Base):
    def generate(self, text, *flags):
        path = self.write("demo.msg", text)
        out = os.path.join(self.dir, "out")
        self.assertEqual(self.gen.main(list(flags) + ["--out", out, path]), 0)
        result = {}
        for p in glob.glob(os.path.join(out, "remote", "messages", "*")):
            with open(p, encoding="utf-8") as f:
                result[os.path.basename(p)] = f.read()
        return result

    def test_names_and_constants(self):
        files = self.generate(GOOD.replace("group demo 2", "group demo 3") +
                              "message 0x8A8D ZR_RMTUPD_CREATEFILE recv noname\n", "--names")
        self.assertEqual(set(files), {"message_codes.h", "message_names.cpp"})
        codes, names = files["message_codes.h"], files["message_names.cpp"]
        self.assertIn("ZR_QUIT = 0x016D,", codes)
        self.assertIn("ZR_RMTUPD_CREATEFILE = 0x0A8D,", codes)
        self.assertIn('{0x816D, "ZR_QUIT | BIT_COMMIT"}', names)
        self.assertIn('{0xC16E, "ZR_RETURN | BIT_END | BIT_COMMIT"}', names)
        table = names[names.index("kNames[] = {"):names.index("};", names.index("kNames[] = {"))]
        self.assertNotIn("0x8A8D", table)   # a class without a name-table entry
        # the name table is sorted by code for the binary search
        codes_in_table = [line.split(",")[0].strip(" {") for line in table.splitlines()[1:]]
        self.assertEqual(codes_in_table, ["0x0137", "0x816D", "0xC16E"])

    def test_classes(self):
        files = self.generate(GOOD.replace("group demo 2", "group demo 3") +
                              "message 0x8070 ZR_GETCLIENTRECT recv answers\n"
                              "    req HandleC target\n    ans Coords left\n    ans StringList rows\n",
                              "--classes")
        self.assertEqual(set(files), {"messages_demo.h", "messages_demo.cpp", "all_messages.h",
                                      "message_factory.h", "message_factory.cpp"})
        h, c, factory = files["messages_demo.h"], files["messages_demo.cpp"], files["message_factory.cpp"]
        self.assertIn("class MESSAGE_ZR_VALID final : public TSendMessage {", h)
        self.assertIn("static constexpr uint16_t Code = ZR_VALID;", h)
        self.assertIn("static constexpr bool Waits = true;", h)
        # sent: request fields first, then the answer; received: answer first, then the request
        self.assertLess(h.index("tString fromNode;"), h.index("bool accepted = false;"))
        self.assertLess(h.index("int16_t left = 0;"), h.index("uint16_t target = 0;"))
        self.assertIn("static constexpr uint16_t Code = ZR_QUIT | BIT_COMMIT;", h)
        self.assertIn("void MESSAGE_ZR_VALID::Write(TConnectionReader& reader)\n{\n"
                      "    reader.WriteZRString(fromNode, -1);\n    reader.WriteZRString(toNode, -1);\n}", c)
        self.assertIn("void MESSAGE_ZR_VALID::Read(TConnectionReader& reader)\n{\n"
                      "    reader.ReadZRBoolean(accepted, -1);\n}", c)
        self.assertIn("void MESSAGE_ZR_GETCLIENTRECT::Write(TConnectionReader& reader)\n{\n"
                      "    reader.WriteZRCoords(left, -1);\n    reader.WriteStringArray(rows);\n}", c)
        self.assertIn("TReceiveMessage(objectId, Code)\n{\n    setAnswers();\n}", c)
        self.assertIn("MESSAGE_ZR_QUIT::MESSAGE_ZR_QUIT(uint16_t objectId) : TReceiveMessage(objectId, Code)\n{\n}", c)
        self.assertNotIn("MESSAGE_ZR_QUIT::Read", c)
        self.assertIn("case 0x816D: return new MESSAGE_ZR_QUIT(objectId);", factory)
        self.assertNotIn("MESSAGE_ZR_VALID", factory)   # sent classes are not made by the factory

    def test_irregular_class_is_left_to_hand_written_code(self):
        files = self.generate("group demo 1\nmessage 0x0001 ZR_A recv irregular\n    req Int count\n", "--classes")
        self.assertNotIn("MESSAGE_ZR_A", files["messages_demo.h"])
        self.assertIn('#include "remote/messages/irregular.h"', files["all_messages.h"])
        self.assertIn("case 0x0001: return new MESSAGE_ZR_A(objectId);", files["message_factory.cpp"])


STUB_MESSAGE_H = """\
#pragma once
#include <cstdint>
struct tString {}; struct tStringList {}; struct tBinBlock {}; struct tBinaryList {};
struct TMemoryStream {}; struct TValue {}; struct tVariant {}; struct tVariantList {};
class TConnectionReader;
class TMessage {
public:
    virtual ~TMessage() = default;
    virtual void Read(TConnectionReader&) {}
    virtual void Write(TConnectionReader&) {}
};
class TReceiveMessage : public TMessage {
protected:
    TReceiveMessage(uint16_t, uint16_t) {}
    void setAnswers() {}
};
class TSendMessage : public TMessage {
protected:
    TSendMessage(uint16_t, uint16_t, uint8_t) {}
};
"""

STUB_READER_H = """\
#pragma once
class TConnectionReader {
public:
    template <class... A> void any(A&&...) {}
#define OP(n) template <class... A> void n(A&&... a) { any(a...); }
    OP(ReadZRHandleC) OP(WriteZRHandleC) OP(ReadZRHandleF) OP(WriteZRHandleF) OP(ReadZRHandleT)
    OP(WriteZRHandleT) OP(ReadZRHandleW) OP(WriteZRHandleW) OP(ReadZRInt) OP(WriteZRInt) OP(ReadZRUint)
    OP(WriteZRUint) OP(ReadZRUint16) OP(WriteZRUint16) OP(ReadZRCoords) OP(WriteZRCoords) OP(ReadZRColor)
    OP(WriteZRColor) OP(ReadZRChar) OP(WriteZRChar) OP(ReadZRBoolean) OP(WriteZRBoolean) OP(ReadZRByte)
    OP(WriteZRByte) OP(ReadZRkeyCode) OP(WriteZRkeyCode) OP(ReadZrWord) OP(WriteZrWord) OP(ReadZRDatetime)
    OP(WriteZRDatetime) OP(ReadZRDouble) OP(WriteZRDouble) OP(ReadZrFileTime) OP(WriteZrFileTime)
    OP(ReadZRString) OP(WriteZRString) OP(ReadStringList) OP(WriteStringArray) OP(ReadBinaryBuffer)
    OP(WriteBinaryBuffer) OP(ReadBinaryBufferList) OP(WriteBinaryBufferList) OP(WriteZRStream)
    OP(ReadZRValue) OP(WriteZRValue) OP(ReadZRVariant) OP(WriteZRVariant) OP(ReadZRVariantList)
    OP(WriteZRVariantList)
#undef OP
};
"""


class RealCatalogue(Base):
    def files(self):
        return sorted(glob.glob(os.path.join(CATALOGUE, "*.msg")))

    def test_catalogue_is_valid(self):
        cat = self.gen.parse(self.files())
        self.assertTrue(cat.messages)

    # Without a compiler this skips, except under CI (CI=true), where nothing may be missing.
    @unittest.skipUnless(shutil.which("c++") or shutil.which("clang++") or os.environ.get("CI") == "true",
                         "no C++ compiler")
    def test_generated_classes_compile_against_the_base_class_names(self):
        # Every field kind once, plus the real catalogue, against stand-ins of the base classes.
        kinds = self.write("kinds.msg", "group kinds 2\nmessage 0x3F01 ZR_KINDSRECV recv answers\n" +
                           "".join("    req %s r%d\n" % (k, i) for i, k in enumerate(self.gen.KINDS) if k != "Stream") +
                           "".join("    ans %s a%d\n" % (k, i) for i, k in enumerate(self.gen.KINDS)) +
                           "message 0x3F02 ZR_KINDSSEND send waits\n" +
                           "".join("    req %s r%d\n" % (k, i) for i, k in enumerate(self.gen.KINDS)) +
                           "".join("    ans %s a%d\n" % (k, i) for i, k in enumerate(self.gen.KINDS) if k != "Stream"))
        inc = os.path.join(self.dir, "inc")
        os.makedirs(os.path.join(inc, "remote", "messages"))
        os.makedirs(os.path.join(inc, "lib_comm"))
        with open(os.path.join(inc, "remote", "messages", "message.h"), "w") as f:
            f.write(STUB_MESSAGE_H)
        with open(os.path.join(inc, "lib_comm", "connection_reader.h"), "w") as f:
            f.write(STUB_READER_H)
        for header in set(self.gen.TYPE_HEADERS.values()) - {self.gen.READER}:
            os.makedirs(os.path.join(inc, os.path.dirname(header)), exist_ok=True)
            with open(os.path.join(inc, header), "w") as f:
                f.write('#pragma once\n#include "remote/messages/message.h"\n')
        # The hand-written classes, as stand-ins with the constructor the factory calls.
        cat = self.gen.parse([kinds] + self.files())
        with open(os.path.join(inc, "remote", "messages", "irregular.h"), "w") as f:
            f.write('#pragma once\n#include "remote/messages/message.h"\n')
            for m in cat.messages:
                if m.irregular and m.direction == "recv":
                    f.write("class %s : public TReceiveMessage {\npublic:\n    explicit %s(uint16_t id)"
                            " : TReceiveMessage(id, 0) {}\n};\n" % (m.class_name, m.class_name))
        out = os.path.join(self.dir, "out")
        self.assertEqual(self.gen.main(["--names", "--classes", "--out", out, kinds] + self.files()), 0)
        compiler = shutil.which("c++") or shutil.which("clang++")
        sources = glob.glob(os.path.join(out, "remote", "messages", "*.cpp"))
        run = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                              "-I", inc, "-I", out] + sources, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr[:4000])


if __name__ == "__main__":
    GENERATOR, CATALOGUE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
