#!/usr/bin/env python3
"""Keeps the translation tables in i18n/ complete.

The English text of a user-visible string is its key. lupdate finds every
marked text under src/ (tr(), QCoreApplication::translate(), the
QT_*_NOOP markers, and the project's own key-taking helpers listed in
ALIASES); the tables keep all keys in the one context "softdesk", which the
application's translator falls back to from any class context.

    translations.py check    lists every marked text without a finished
                             translation in some table (exit 1), and every
                             key one table has that another lacks
    translations.py update   adds the missing texts to every table: finished
                             in the English table (the key is the text),
                             unfinished elsewhere, for a translator to fill in
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTEXT = "softdesk"
ENGLISH = "en"

# Functions and widgets whose first argument is a translation key; a literal
# passed to them is a text to translate like one passed to tr().
ALIASES = ["trKey", "trVoip", "TrLabel", "ErrorPage", "EmptyPage", "TopNotification"]


def find_lupdate(given):
    if given:
        return given
    if os.environ.get("LUPDATE"):
        return os.environ["LUPDATE"]
    for query in (["qtpaths6", "--query", "QT_HOST_BINS"], ["qmake6", "-query", "QT_HOST_BINS"]):
        if shutil.which(query[0]):
            try:
                bins = subprocess.run(query, capture_output=True, text=True, check=True).stdout.strip()
            except subprocess.CalledProcessError:
                continue
            candidate = os.path.join(bins, "lupdate")
            if os.access(candidate, os.X_OK):
                return candidate
    for candidate in ("/usr/lib/qt6/bin/lupdate", shutil.which("lupdate")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    sys.exit("translations: lupdate not found (give --lupdate or set LUPDATE)")


def extract(lupdate, sources):
    """The marked texts of the sources: {text: [location, ...]}."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "extracted.ts")
        command = [lupdate, "-recursive", "-extensions", "cpp,h", "-locations", "absolute",
                   "-tr-function-alias", ",".join("tr+=" + a for a in ALIASES)]
        command += sources + ["-ts", out]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(out):
            sys.stderr.write(run.stdout + run.stderr)
            sys.exit("translations: lupdate failed")
        texts = {}
        for message in ET.parse(out).getroot().iter("message"):
            source = message.findtext("source")
            if source is None:
                continue
            places = texts.setdefault(source, [])
            for location in message.findall("location"):
                name = os.path.relpath(os.path.normpath(os.path.join(tmp, location.get("filename"))), ROOT)
                places.append(name + ":" + location.get("line", "?"))
    for source, places in wrapped_literals(sources).items():
        texts.setdefault(source, []).extend(p for p in places if p not in texts.get(source, []))
    return texts


# lupdate reads only a plain string literal as the text of tr() and its
# aliases; a literal wrapped in QStringLiteral() or QLatin1String() is
# invisible to it, so those are found here.
WRAPPED = re.compile(r"\b(?:%s|tr)\(\s*(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8)"
                     r"\(\s*((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+)\)" % "|".join(ALIASES))
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def wrapped_literals(sources):
    """{text: [location, ...]} of the literals lupdate does not see."""
    found = {}
    for top in sources:
        paths = [top] if os.path.isfile(top) else [
            os.path.join(d, n) for d, _, names in os.walk(top) for n in names if n.endswith((".cpp", ".h"))]
        for path in sorted(paths):
            with open(path, encoding="utf-8") as f:
                content = f.read()
            for match in WRAPPED.finditer(content):
                text = "".join(bytes(m, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
                               for m in LITERAL.findall(match.group(1)))
                line = content.count("\n", 0, match.start()) + 1
                found.setdefault(text, []).append(os.path.relpath(os.path.abspath(path), ROOT) + ":" + str(line))
    return found


def read_table(path):
    """{source: finished?} over every context of one table."""
    entries = {}
    for message in ET.parse(path).getroot().iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        if source is None:
            continue
        finished = (translation is not None and translation.get("type") is None
                    and bool((translation.text or "").strip()))
        entries[source] = entries.get(source, False) or finished
    return entries


def tables(directory):
    found = {}
    for name in sorted(os.listdir(directory)):
        if name.startswith("softdesk_") and name.endswith(".ts"):
            found[name[len("softdesk_"):-len(".ts")]] = os.path.join(directory, name)
    if not found:
        sys.exit("translations: no tables in " + directory)
    return found


def check(texts, table_paths):
    read = {lang: read_table(path) for lang, path in table_paths.items()}
    every_key = set(texts)
    for entries in read.values():
        every_key.update(entries)
    problems = 0
    for lang, entries in read.items():
        missing = sorted(k for k in every_key if not entries.get(k, False))
        if not missing:
            continue
        problems += len(missing)
        print("%s: %d text(s) without a finished translation:" % (os.path.relpath(table_paths[lang], ROOT),
                                                                 len(missing)))
        for key in missing:
            where = ", ".join(texts.get(key, [])) or "another table"
            print("  %r  (%s)" % (key, where))
    if problems:
        print("Run `tools/translations/translations.py update`, then translate the unfinished entries.")
        return 1
    print("translations: %d marked texts, %d tables, all finished" % (len(texts), len(read)))
    return 0


def update(texts, table_paths):
    for lang, path in table_paths.items():
        known = read_table(path)
        new = [k for k in texts if k not in known]
        if not new:
            continue
        with open(path, encoding="utf-8") as f:
            content = f.read()
        start = content.find("<name>%s</name>" % CONTEXT)
        end = content.find("</context>", start)
        if start < 0 or end < 0:
            sys.exit("translations: %s has no context %s" % (path, CONTEXT))
        block = ""
        for key in new:
            if lang == ENGLISH:
                translation = "<translation>%s</translation>" % escape(key)
            else:
                translation = '<translation type="unfinished"></translation>'
            block += "    <message>\n        <source>%s</source>\n        %s\n    </message>\n" % (
                escape(key), translation)
        content = content[:end] + block + content[end:]
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
        print("%s: %d text(s) added" % (os.path.relpath(path, ROOT), len(new)))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["check", "update"])
    parser.add_argument("--lupdate", help="the lupdate binary (default: Qt 6's)")
    parser.add_argument("--sources", action="append",
                        help="a directory to scan (repeatable; default: src/)")
    parser.add_argument("--tables", default=os.path.join(ROOT, "i18n"), help="the tables' directory")
    args = parser.parse_args()
    texts = extract(find_lupdate(args.lupdate), args.sources or [os.path.join(ROOT, "src")])
    table_paths = tables(args.tables)
    return check(texts, table_paths) if args.command == "check" else update(texts, table_paths)


if __name__ == "__main__":
    sys.exit(main())
