"""Object class names in string literals, for check-layering.

Each area registers its object classes (ObjectClassInfo{id, "Name", ...} or
RegisterObjectClass<T>(registry, {id, "Name", ...}) in its production code).
A lower area's production code that spells a higher area's class name as a
whole string literal knows that class: its facts belong in the class's own
registration instead. This module finds both: the classes each file registers
and the string literals each file holds.

Run alone (class_names.py [--root DIR]) it prints, per lower-area production
file, how many literals name a higher area's class.
"""
import argparse
import os
import re
import sys

# {id, "Name" at the start of a registration record, or a registration
# helper's (registry, id, "Name") arguments.
REGISTRATION = re.compile(r'(?:ObjectClassInfo\s*\w*\s*|RegisterObjectClass<[^>]*>\s*\(\s*\w+\s*,\s*)'
                          r'\{\s*[-\w:]+\s*,\s*"(\w+)"|'
                          r'\bRegister\w*Class<[^>]*>\s*\(\s*\w+\s*,\s*[-\w:]+\s*,\s*"(\w+)"')
STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CHAR = re.compile(r"'(?:[^'\\\n]|\\.)'")
LINE_COMMENT = re.compile(r"//[^\n]*")
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def strip_comments(text):
    """The text with its comments blanked (newlines kept, so line numbers hold)."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    out, pos = [], 0
    # Walk strings and comments in order so that "//" inside a string stays.
    token = re.compile(r'"(?:[^"\\\n]|\\.)*"|' + r"'(?:[^'\\\n]|\\.)*'|//[^\n]*|/\*.*?\*/", re.S)
    for match in token.finditer(text):
        out.append(text[pos:match.start()])
        piece = match.group(0)
        out.append(blank(match) if piece.startswith("/") else piece)
        pos = match.end()
    out.append(text[pos:])
    return "".join(out)


def scan(text):
    """(registered class names, [(line, literal)]) of one source file."""
    code = strip_comments(text)
    registered = {name for pair in REGISTRATION.findall(code) for name in pair if name}
    literals = []
    for number, line in enumerate(code.split("\n"), 1):
        if line.lstrip().startswith("#"):  # includes and other directives
            continue
        for match in STRING.finditer(line):
            literals.append((number, match.group(1)))
    return registered, literals


def is_test(path):
    return "/Tests/" in "/" + path


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import importlib.machinery
    import importlib.util
    here = os.path.dirname(os.path.abspath(__file__))
    loader = importlib.machinery.SourceFileLoader("check_layering", os.path.join(here, "check-layering"))
    spec = importlib.util.spec_from_loader("check_layering", loader)
    layering = importlib.util.module_from_spec(spec)
    loader.exec_module(layering)
    parser = argparse.ArgumentParser(description="Counts higher areas' class names in lower areas' strings.")
    parser.add_argument("--root", default=os.path.join(here, ".."))
    parser.add_argument("--all", action="store_true", help="count listed exceptions too")
    args = parser.parse_args()
    counts = layering.count_class_name_literals(os.path.abspath(args.root), not args.all)
    for rel, count in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        print(f"{count:5d} {rel}")
    print(f"{sum(counts.values()):5d} in {len(counts)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
