#!/usr/bin/env python3
"""Checks that the C++ in README.md and docs/**/*.md is code the tests build and run.

Every fenced block marked ```cpp must follow a marker line naming the program
it quotes, a docs example (docs/examples/NAME.cpp) or an examples/ program
registered in examples/CMakeLists.txt:

    <!-- example: docs/examples/errors.cpp -->          the whole file
    <!-- example: docs/examples/errors.cpp#report -->   the lines between two
                                                        lines `// [report]`

and hold exactly those lines (a part loses the indentation its lines share).
Usage: check_snippets.py REPOSITORY_ROOT [--update]
With --update, blocks that differ are rewritten from the programs they quote.
"""
import pathlib
import re
import sys
import textwrap

MARKER = re.compile(r"^<!-- example: (?P<path>[^#\s]+)(?:#(?P<part>[A-Za-z0-9_-]+))? -->$")
FENCE = re.compile(r"^(?P<indent>\s*)(?P<ticks>`{3,})(?P<info>[^`\s]*)\s*$")
CPP_INFOS = {"cpp", "c++", "cxx"}


def quoted_text(root, path, part):
    """The text a marker names, or raises ValueError saying why there is none."""
    if not (path.startswith("docs/examples/") or path.startswith("examples/")):
        raise ValueError(f"{path} is neither in docs/examples/ nor in examples/")
    file = root / path
    if not file.is_file():
        raise ValueError(f"{path} does not exist")
    if path.startswith("examples/"):
        registered = (root / "examples" / "CMakeLists.txt").read_text()
        if file.name not in registered:
            raise ValueError(f"{path} is not built by examples/CMakeLists.txt")
    text = file.read_text()
    if part is None:
        return text
    pieces = re.split(rf"^[ \t]*// \[{re.escape(part)}\][ \t]*\n", text, flags=re.M)
    if len(pieces) != 3:
        raise ValueError(f"{path} has not exactly two lines `// [{part}]`")
    return textwrap.dedent(pieces[1])


def page_blocks(page):
    """How many C++ blocks the page has (blocks inside other blocks not counted)."""
    count = 0
    fence = None
    for line in page.read_text().splitlines():
        if fence is None:
            found = FENCE.match(line)
            if found:
                fence = re.compile(rf"^\s*`{{{len(found['ticks'])},}}\s*$")
                count += found["info"].lower() in CPP_INFOS
        elif fence.match(line):
            fence = None
    return count


def check_page(root, page, update):
    """The problems of one Markdown page, as messages; with update, rewrites
    the blocks that differ instead of reporting them."""
    problems = []
    rewritten = False
    lines = page.read_text().splitlines(keepends=True)
    name = page.relative_to(root)
    marker = None  # (line number, path, part) of the last marker not yet used
    index = 0
    while index < len(lines):
        line = lines[index].rstrip("\n")
        found = MARKER.match(line.strip())
        fence = FENCE.match(line)
        if found:
            marker = (index + 1, found["path"], found["part"])
        elif fence:
            closing = re.compile(rf"^\s*`{{{len(fence['ticks'])},}}\s*$")
            end = index + 1
            while end < len(lines) and not closing.match(lines[end]):
                end += 1
            block = "".join(lines[index + 1 : end])
            if fence["indent"]:  # a block inside a list item
                block = textwrap.dedent(block)
            if fence["info"].lower() not in CPP_INFOS:
                if marker is not None:
                    problems.append(f"{name}:{marker[0]}: the example marker is not followed by a C++ block")
            else:
                if marker is None:
                    problems.append(f"{name}:{index + 1}: a C++ block without an example marker before it")
                else:
                    _, path, part = marker
                    try:
                        expected = quoted_text(root, path, part)
                        if block != expected and update:
                            indent = fence["indent"]
                            quoted = [indent + line if line.strip() else line for line in expected.splitlines(True)]
                            lines[index + 1 : end] = quoted
                            end = index + 1 + len(quoted)
                            rewritten = True
                        elif block != expected:
                            problems.append(
                                f"{name}:{index + 1}: the block differs from {path}"
                                + (f"#{part}" if part else "")
                            )
                    except ValueError as error:
                        problems.append(f"{name}:{marker[0]}: {error}")
            marker = None
            index = end
        elif line.strip():
            if marker is not None:
                problems.append(f"{name}:{marker[0]}: the example marker is not followed by a C++ block")
            marker = None
        index += 1
    if marker is not None:
        problems.append(f"{name}:{marker[0]}: the example marker is not followed by a C++ block")
    if rewritten:
        page.write_text("".join(lines))
        print(f"check_snippets: rewrote blocks of {name}")
    return problems


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    update = sys.argv[2:] == ["--update"]
    pages = [root / "README.md"] + sorted((root / "docs").rglob("*.md"))
    problems = []
    blocks = 0
    for page in pages:
        problems += check_page(root, page, update)
        blocks += page_blocks(page)
    for problem in problems:
        print(f"check_snippets: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"check_snippets: {blocks} C++ blocks in {len(pages)} pages quote built examples")
    return 0


if __name__ == "__main__":
    sys.exit(main())
