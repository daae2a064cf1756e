#!/usr/bin/env python3
"""Regenerates the lists of the author's guide from the engine's own tables.

The guide (docs/authors.md and docs/authors/*.md) carries blocks between
"<!-- generated: NAME -->" and "<!-- end generated -->"; vorlo_doctables
prints the current blocks (script functions, constants, events, resource
types and properties, console commands and variables) with the meanings of
docs/src/meanings.txt. This script puts them in place, and the files the
tutorial quotes between "<!-- file: PATH -->" and "<!-- end file -->".

    python3 tools/make_docs.py [--tool PATH] [--check] [SOURCE_DIR]

--check changes nothing and fails when a committed block differs from what
the tables give, when a block is missing from the guide, or when a meaning
names an entry the engine no longer has.
"""
import argparse
import difflib
import glob
import os
import re
import subprocess
import sys

BLOCK = re.compile(r"<!-- generated: (\S+) -->\n.*?<!-- end generated -->\n", re.S)
# The tutorial quotes its files whole: "<!-- file: docs/tutorial/game/star.qz -->".
QUOTE = re.compile(r"<!-- file: (\S+) -->\n.*?<!-- end file -->\n", re.S)


def quote(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        text = f.read()
    return "<!-- file: %s -->\n```\n%s```\n<!-- end file -->\n" % (path, text if text.endswith("\n") else text + "\n")


def find_tool(root):
    for build in ("build/test", "build/run", "build"):
        path = os.path.join(root, build, "vorlo_doctables")
        if os.access(path, os.X_OK):
            return path
    return None


def generate(tool, root):
    run = subprocess.run(
        [tool, "--game", os.path.join(root, "tests/games/default"),
         "--meanings", os.path.join(root, "docs/src/meanings.txt")],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sys.stderr.write(run.stderr)
    blocks = {m.group(1): m.group(0) for m in BLOCK.finditer(run.stdout)}
    return run.returncode, blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--tool", help="the vorlo_doctables program (default: the one under build/)")
    parser.add_argument("--check", action="store_true", help="fail on a difference instead of writing")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    tool = args.tool or find_tool(root)
    if not tool:
        sys.exit("make_docs: build vorlo_doctables first (cmake --build build/test --target vorlo_doctables)")

    status, blocks = generate(tool, root)
    if not blocks:
        sys.exit("make_docs: vorlo_doctables printed no lists")
    docs = [os.path.join(root, "docs/authors.md")] + sorted(glob.glob(os.path.join(root, "docs/authors/*.md")))
    placed = set()
    stale = []
    for path in docs:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            old = f.read()

        def swap(m):
            name = m.group(1)
            if name not in blocks:
                print(f"make_docs: {os.path.relpath(path, root)}: no list is called {name}", file=sys.stderr)
                return m.group(0)
            placed.add(name)
            return blocks[name]

        new = BLOCK.sub(swap, old)
        new = QUOTE.sub(lambda m: quote(root, m.group(1)), new)
        if new == old:
            continue
        rel = os.path.relpath(path, root)
        if args.check:
            stale.append(rel)
            diff = difflib.unified_diff(old.splitlines(), new.splitlines(), "committed/" + rel,
                                        "engine/" + rel, lineterm="", n=1)
            for i, line in enumerate(diff):
                if i >= 60:
                    print("...", file=sys.stderr)
                    break
                print(line, file=sys.stderr)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
            print(f"make_docs: rewrote {rel}")

    missing = sorted(set(blocks) - placed)
    for name in missing:
        print(f"make_docs: no <!-- generated: {name} --> block in the guide", file=sys.stderr)
    if stale:
        print("make_docs: the guide differs from the engine's tables in " + ", ".join(stale), file=sys.stderr)
    if stale or missing or status:
        if args.check:
            print("make_docs: to regenerate, build vorlo_doctables and run: python3 tools/make_docs.py",
                  file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
