#!/usr/bin/env python3
"""Checks every #include "folder/..." in src/ and app/ against the table in docs/layers.md.

usage: check_includes.py REPO_ROOT

Prints each forbidden include as FILE:LINE: FROM may not include TO ("header"), and each
known exception that no longer occurs (so the table shrinks with the code), then exits 1.
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST_FILE = re.compile(r'(_test\.cpp|_fixture\.h|test_support\.h|_conformance\.h)$')
TEST_ONLY = {"platform/fake", "platform/linux", "platform/win32", "support"}


def read_table(doc):
    """The allowed edges, the groups and the known exceptions of the fenced blocks between the
    markers. A group ("group NAME = folder/stem ...") is a layer of its own made of some files of
    a folder: a member names the files that begin with it (folder/stem.h, folder/stem_test.cpp)."""
    text = doc.read_text(encoding="utf-8")
    begin, end = text.index("<!-- layers:begin -->"), text.index("<!-- layers:end -->")
    allowed, groups, exceptions, section = {}, {}, {}, "allowed"
    for line in text[begin:end].splitlines():
        line = line.strip()
        if line.startswith("group "):
            name, _, members = line[len("group "):].partition("=")
            groups[name.strip()] = members.split()
            continue
        if line.startswith("Known exceptions"):
            section = "exceptions"
        if ":" not in line or line.startswith(("<!--", "`")):
            continue
        head, _, rest = line.partition(":")
        if section == "allowed":
            allowed[head.strip()] = set(rest.split())
        else:
            src, _, dst = head.partition("->")
            exceptions[(src.strip(), dst.strip())] = set(rest.split())
    return allowed, groups, exceptions


def module_of(path, modules, groups):
    """The group that holds path ('src/' dropped), else the longest folder of the table that
    holds it, or None."""
    for name, members in groups.items():
        for member in members:
            if path.startswith(member) and path[len(member):len(member) + 1] in (".", "_"):
                return name
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in modules:
            return candidate
    return None


def check(root):
    allowed, groups, exceptions = read_table(root / "docs" / "layers.md")
    modules = set(allowed) | TEST_ONLY
    problems, used = [], set()
    files = sorted(p for top in ("src", "app") for p in (root / top).rglob("*")
                   if p.suffix in (".h", ".cpp") and p.is_file())
    for path in files:
        rel = path.relative_to(root).as_posix()
        origin = module_of(rel[len("src/"):] if rel.startswith("src/") else rel, modules, groups)
        if origin is None:
            problems.append(f"{rel}: its folder has no row in docs/layers.md")
            continue
        extra = TEST_ONLY if TEST_FILE.search(rel) else set()
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = module_of(match.group(1), modules, groups)
            if target is None or target == origin or target in allowed[origin] | extra:
                continue
            if rel in exceptions.get((origin, target), ()):
                used.add((origin, target, rel))
                continue
            problems.append(f'{rel}:{number}: {origin} may not include {target} ("{match.group(1)}")')
    for (origin, target), where in sorted(exceptions.items()):
        for rel in sorted(where):
            if (origin, target, rel) not in used:
                problems.append(f"docs/layers.md: the exception {origin} -> {target} for {rel} "
                                "no longer occurs: remove it")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
