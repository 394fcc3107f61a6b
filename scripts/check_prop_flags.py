#!/usr/bin/env python3
"""Refuses the stored-property flag byte written as a number in our code.

A property that is saved, restored, read and set carries the flag byte 0xB7
(183). It has one name, kPropFlagsStored (tree/core/node_props.h); a class
that wants a shorter local name defines it from that constant. A literal
0xB7, 183 (or its binary or octal spelling) in a statement about properties
or flags (one that mentions a flag, a declaration, a property or a property
class) is reported. Other uses of the number (a day of the year, a function
id, a table of bytes) are not about properties and pass. Test code (a file
named *test*, and tests/, bench/, fuzz/) may pin the byte as a number: that
is what it checks.

Usage: check_prop_flags.py [TOP]     (default: the folder above scripts/)
       check_prop_flags.py --self-test
Exit status 0 when no literal is found; otherwise 1, one line per literal.
"""

import os
import re
import sys

DEFINITION = "tree/core/node_props.h"
SKIPPED_DIRS = {".git", "node_modules"}
TEST_TOPS = {"tests", "bench", "fuzz"}
SOURCE_SUFFIXES = (".h", ".cpp")

LITERAL = re.compile(r"\b(?:0[xX]0*[bB]7|183|0[bB]0*10110111|0267)[uU]?\b")
ABOUT_PROPERTIES = re.compile(r"flag|declare|prop|staticclass", re.IGNORECASE)
# Comments, string and character literals (replaced by blanks, lines kept).
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)
STATEMENT_END = re.compile(r"[;{}]")


def blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def is_test_code(path):
    return path.split("/", 1)[0] in TEST_TOPS or "test" in os.path.basename(path)


def source_files(top):
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and
                         not (rel_root == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_root, name)).replace(os.sep, "/")


def literals(text):
    """(line, literal) of every flag literal in a statement about properties."""
    code = NOT_CODE.sub(blank, text)
    found = []
    for match in LITERAL.finditer(code):
        start = max((m.end() for m in STATEMENT_END.finditer(code, 0, match.start())), default=0)
        end_match = STATEMENT_END.search(code, match.end())
        end = end_match.start() if end_match else len(code)
        if ABOUT_PROPERTIES.search(code[start:end]):
            found.append((code.count("\n", 0, match.start()) + 1, match.group(0)))
    return found


def check(top):
    """Every literal as (path, line, literal)."""
    faults = []
    for path in source_files(top):
        if path == DEFINITION or is_test_code(path):
            continue
        with open(os.path.join(top, path), encoding="latin-1") as f:
            text = f.read()
        for line, literal in literals(text):
            faults.append((path, line, literal))
    return faults


def self_test():
    """Runs the check on a small tree of cases; exit status 0 when all hold."""
    import tempfile

    # (file, text, lines reported)
    cases = [
        ("links/a.cpp", "constexpr uint8_t kParamFlags = 183;\n", [1]),
        ("links/b.cpp", "void F() {\n  DeclareProperty(1, TNodPropLong::StaticClass(), 0xB7, 0);\n}\n", [2]),
        ("links/c.cpp", "void F() {\n  p->DeclareNamedChild(2, TNodPropBoolean::StaticClass(),\n"
                        "                       0xb7, \"Title\");\n}\n", [3]),
        ("links/d.cpp", "static constexpr P::Row kRows[] = {\n"
                        "    P::Long({kXPropA, kVLong, 183u, kTextA}, &T::a_),\n};\n", [2]),
        ("links/e.h", "inline constexpr uint8_t kActFlags = 0b10110111;\n", [1]),
        ("links/f.cpp", "uint8_t flags = 0267;\n", [1]),
        # Not about properties, or not the number.
        ("links/g.cpp", "constexpr TFn kFns[] = {\n    {183, \"EventKill\", 1, 1},\n"
                        "    {184, \"Other\", 1, 1},\n};\n", []),
        ("links/h.h", "inline constexpr int kYearDataBytes = 183;\n", []),
        ("links/i.cpp", "constexpr uint8_t kFlags = kPropFlagsStored;\n"
                        "constexpr uint8_t kHiddenFlags = 0x87;\nint kPropX = 1830 + 0xB70;\n", []),
        # Comments and strings are not code.
        ("links/j.cpp", "// Declared with flags 0xB7.\n/* flags\n 183 */\n"
                        "const char* kFlagText = \"flags 183\";\n", []),
        # Test code pins the byte; the definition names it.
        ("links/k_test.cpp", "TEST(A, B) { EXPECT_EQ(node->RawFlags(), 0xB7); }\n", []),
        ("links/core_test_nodes.h", "void F() { DeclareProperty(1, X::StaticClass(), 0xB7, 0); }\n", []),
        ("tests/system/s.cpp", "void F() { DeclareProperty(1, X::StaticClass(), 183, 0); }\n", []),
        (DEFINITION, "inline constexpr uint8_t kPropFlagsStored = 0xB7;\n", []),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as top:
        expected = set()
        for path, text, lines in cases:
            full = os.path.join(top, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="latin-1") as f:
                f.write(text)
            expected.update((path, line) for line in lines)
        # Not read: the build tree.
        full = os.path.join(top, "build/asan/gen.cpp")
        os.makedirs(os.path.dirname(full))
        with open(full, "w") as f:
            f.write("constexpr uint8_t kFlags = 183;\n")
        found = {(path, line) for path, line, _ in check(top)}
        for miss in sorted(expected - found):
            failures.append("not reported: %s:%d" % miss)
        for extra in sorted(found - expected):
            failures.append("reported wrongly: %s:%d" % extra)
    for failure in failures:
        print("check_prop_flags self-test: " + failure, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) > 1 or (argv and argv[0].startswith("-")):
        print(__doc__, file=sys.stderr)
        return 2
    top = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(os.path.abspath(top))
    for path, line, literal in faults:
        print("%s:%d: the stored-property flag written as %s; use kPropFlagsStored "
              "(tree/core/node_props.h)" % (path, line, literal), file=sys.stderr)
    if faults:
        print("check_prop_flags: %d literal(s) of the stored-property flag" % len(faults),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
