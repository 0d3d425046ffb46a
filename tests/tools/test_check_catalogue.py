#!/usr/bin/env python3
"""Faults that the catalogue check must report, one small catalogue per case."""
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_catalogue  # noqa: E402

GOOD = """group demo 2
message 0x816D ZR_QUIT recv
message 0x0197 ZR_GETTEMPPATH recv answers  # answers without BIT_COMMIT
    ans String tempPath
name 0xC16E ZR_RETURN
"""


class CheckCatalogue(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="lf-catalogue-"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_check(self, **files):
        for name, text in files.items():
            (self.dir / f"{name}.msg").write_text(text)
        return check_catalogue.check(self.dir)

    def test_good_catalogue_passes(self):
        self.assertEqual(self.run_check(a=GOOD), [])

    def test_faults_are_reported(self):
        cases = [
            ("group count", GOOD.replace("demo 2", "demo 3"), "3 expected"),
            ("code twice", GOOD + "message 0x816D ZR_OTHER recv\n", "already used"),
            ("operation under two names", GOOD + "message 0x016D ZR_OTHER recv\n", "operation 365"),
            ("reserved field", GOOD + "message 0x0001 ZR_A recv\n    req Int default\n", "reserved"),
            ("base member", GOOD + "message 0x0001 ZR_A recv\n    req Int code\n", "reserved"),
            ("field twice", GOOD + "message 0x0001 ZR_A recv\n    req Int x\n    ans Int x\n", "twice"),
            ("unknown kind", GOOD + "message 0x0001 ZR_A recv\n    req Integer x\n", "expected: req"),
            ("answers on send", GOOD + "message 0x0001 ZR_A send answers\n", "answers on a send"),
            ("waits on recv", GOOD + "message 0x0001 ZR_A recv waits\n", "waits on a recv"),
            ("short code", GOOD + "message 0x01 ZR_A recv\n", "bad code"),
            ("field outside", "req Int x\n" + GOOD, "outside a message"),
            ("no group", "message 0x0001 ZR_A recv\n" + GOOD, "before any group"),
            ("unknown keyword", GOOD + "mesage 0x0001 ZR_A recv\n", "unknown keyword"),
        ]
        for label, text, expected in cases:
            with self.subTest(label):
                errors = self.run_check(a=text)
                self.assertTrue(any(expected in e for e in errors), errors)

    def test_checks_span_files(self):
        errors = self.run_check(a=GOOD, b=GOOD.replace("demo", "other"))
        self.assertTrue(any("a.msg:2" in e and "b.msg:2" in e for e in errors), errors)
        self.assertFalse(any("topic" in e for e in errors), errors)
        errors = self.run_check(b=GOOD)
        self.assertTrue(any("topic demo already used" in e for e in errors), errors)


if __name__ == "__main__":
    unittest.main()
