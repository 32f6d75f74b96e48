#!/usr/bin/env python3
"""Lists co_await expressions under src/ that build a temporary.

g++ 12 can destroy a temporary of a co_await expression twice when the
awaited task suspends or throws (a task made in the awaited call, a URL
built in its arguments, a `?:` choosing one). Bind the task to a named
local and await that: `auto task = f(url); co_await std::move(task);`.
Allowed operands: a name (`task`, `self->_ready`), `std::move(name)` and a
signal awaiter `qCoro(object, &Class::signal, ...)`.

    scripts/check-awaits.py            every file under src/
    scripts/check-awaits.py FILE...    only these
Exits non-zero and prints FILE:LINE for each offending co_await.
"""
import pathlib
import re
import sys

NAME = r"[A-Za-z_][A-Za-z_0-9]*(?:(?:->|\.|::)[A-Za-z_][A-Za-z_0-9]*)*"
ALLOWED = re.compile(r"\*?(?:std::move\(\s*\*?" + NAME + r"\s*\)|" + NAME + r")\s*(?:[;),]|$)")


def code_only(text):
    """The text with comments and string literals blanked (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif text[i] == '"' and i > 0 and text[i - 1] == "R":
            m = re.match(r'R"([^(]*)\(', text[i - 1:])
            end = ")" + m.group(1) + '"'
            j = text.find(end, i)
            j = n if j < 0 else j + len(end)
        elif text[i] in "\"'":
            j = i + 1
            while j < n and text[j] != text[i]:
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(text[i])
            i += 1
            continue
        out.append("".join(c if c == "\n" else " " for c in text[i:j]))
        i = j
    return "".join(out)


def balanced_end(text, i):
    depth = 0
    for j in range(i, len(text)):
        if text[j] in "([":
            depth += 1
        elif text[j] in ")]":
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def offenders(path):
    code = code_only(path.read_text(encoding="utf-8"))
    for m in re.finditer(r"(?<!operator )\bco_await\b", code):
        rest = code[m.end():].lstrip()
        if ALLOWED.match(rest):
            continue
        if rest.startswith("qCoro("):
            end = balanced_end(rest, len("qCoro"))
            if not rest[end:].lstrip().startswith((".", "->")):
                continue
        yield code.count("\n", 0, m.start()) + 1


def main(argv):
    root = pathlib.Path(__file__).resolve().parent.parent
    files = [pathlib.Path(a) for a in argv] or sorted(
        p for p in (root / "src").rglob("*") if p.suffix in (".h", ".cpp"))
    bad = [(f, line) for f in files for line in offenders(f)]
    for f, line in bad:
        try:
            f = f.resolve().relative_to(root)
        except ValueError:
            pass
        print(f"{f}:{line}: co_await of a temporary: bind the task to a named local first")
    if bad:
        print(f"check-awaits: {len(bad)} co_await expressions build a temporary")
        return 1
    print(f"check-awaits: {len(files)} files, no co_await of a temporary")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
