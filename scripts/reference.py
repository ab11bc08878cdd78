#!/usr/bin/env python3
"""Writes the reference of the public interface from the headers in include/.

The reference is one Markdown file: for every C header of include/ql/ its
opening comment, then each function with its declaration and the comment
directly above it (and the comment of the group it sits in, if any), and the
types and constants the header defines; then the class interface, every
header of include/ql/*.hpp as its comments and declarations (inline bodies
left out).

    scripts/reference.py [--out FILE] [--check] [--include DIR]

--out names the file to write (default build/reference/reference.md).
--check writes nothing unless every function of the C headers has a comment
of its own directly above its declaration; otherwise it names each one
without, with its file and line, and exits with status 1.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A function of the C interface: the exported prefix and its name.
C_FUNCTION = re.compile(r"\bQL_API\b[^;(]*?\b(ql[a-z]*_\w+)\s*\(", re.S)

REGENERATE = "cmake --build build/host --target reference (or python3 scripts/reference.py)"


class Token:
    """A piece of a header: a comment, a preprocessor line or a statement."""

    def __init__(self, kind, text, first, last):
        self.kind = kind  # "comment", "preproc" or "code"
        self.text = text
        self.first = first  # first line, counted from 1
        self.last = last  # last line


def tokenize(text):
    """Splits a header into comments that stand on lines of their own,
    preprocessor directives (with their continuation lines) and statements.
    A statement runs to a semicolon outside braces, or to the closing brace
    of a body that needs none (a function or namespace body); comments within
    a statement stay part of it. The braces of extern "C" blocks and
    namespaces are dropped, so their contents are statements of their own."""
    tokens = []
    i = 0
    n = len(text)
    line = 1
    start = None  # start offset of the statement being read
    start_line = 0
    depth = 0
    # Depths that are opened by extern "C" or namespace: not statement bodies.
    transparent = []

    def flush(end, end_line):
        nonlocal start
        if start is not None:
            body = text[start:end].strip()
            if body:
                tokens.append(Token("code", body, start_line, end_line))
        start = None

    while i < n:
        c = text[i]
        at_line_start = text.rfind("\n", 0, i) + 1
        blank_before = text[at_line_start:i].strip() == ""
        if c == "\n":
            line += 1
            i += 1
            continue
        if text.startswith("/*", i) or text.startswith("//", i):
            if text.startswith("/*", i):
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
            else:
                end = text.find("\n", i)
                end = n if end < 0 else end
            body = text[i:end]
            lines = body.count("\n")
            if start is None and blank_before:
                # A // comment continued on the next lines joins this one.
                if (body.startswith("//") and tokens and tokens[-1].kind == "comment"
                        and tokens[-1].text.startswith("//") and tokens[-1].last == line - 1):
                    tokens[-1].text += "\n" + body
                    tokens[-1].last = line
                else:
                    tokens.append(Token("comment", body, line, line + lines))
            line += lines
            i = end
            continue
        if c == "#" and start is None and blank_before:
            end = i
            while True:
                nl = text.find("\n", end)
                if nl < 0:
                    end = n
                    break
                if text[nl - 1] == "\\":
                    end = nl + 1
                    continue
                end = nl
                break
            body = text[i:end]
            tokens.append(Token("preproc", body, line, line + body.count("\n")))
            line += body.count("\n")
            i = end
            continue
        if c == '"' or c == "'":
            if start is None:
                start, start_line = i, line
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c.isspace():
            i += 1
            continue
        if start is None:
            start, start_line = i, line
        if c == "{":
            head = text[start:i]
            if depth == len(transparent) and re.match(r'\s*(extern\s+"C"|namespace\b[\w\s:]*$)',
                                                      head):
                transparent.append(depth)
                start = None
                depth += 1
                i += 1
                continue
            depth += 1
        elif c == "}":
            if transparent and depth - 1 == transparent[-1] and start == i:
                transparent.pop()
                depth -= 1
                start = None
                i += 1
                continue
            depth -= 1
            if depth == len(transparent):
                # A body that ends its statement unless a name or ; follows.
                rest = text[i + 1:]
                follow = re.match(r"\s*([;\w])", rest)
                if not follow:
                    flush(i + 1, line)
        elif c == ";" and depth == len(transparent):
            flush(i + 1, line)
        i += 1
    flush(n, line)
    return tokens


def comment_text(comment):
    """The words of a comment without its markers, paragraphs kept."""
    text = comment.text
    if text.startswith("/*"):
        text = text[2:-2] if text.endswith("*/") else text[2:]
        lines = [re.sub(r"^\s*\*?\s?", "", l) if l.lstrip().startswith("*") else l.strip()
                 for l in text.split("\n")]
    else:
        lines = [re.sub(r"^\s*///?\s?", "", l) for l in text.split("\n")]
    paragraphs = []
    current = []
    for l in lines:
        if l.strip():
            current.append(l.strip())
        elif current:
            paragraphs.append(" ".join(current))
            current = []
    if current:
        paragraphs.append(" ".join(current))
    return "\n\n".join(paragraphs)


class Function:
    def __init__(self, name, header, token, own, group):
        self.name = name
        self.header = header
        self.token = token
        self.own = own  # the comment directly above, or None
        self.group = group  # the comment above the group it is part of


def c_functions(header, tokens):
    """Every function the tokens declare, with its own and its group's
    comment. A comment is the function's own when it ends on the line just
    above the declaration; the group is the run of declarations without a
    blank line between them, and its comment the one above the first."""
    found = []
    group = None
    previous = None
    for token in tokens:
        adjacent = previous is not None and previous.last == token.first - 1
        if token.kind == "code":
            match = C_FUNCTION.search(token.text)
            own = previous if adjacent and previous.kind == "comment" else None
            if own is not None:
                group = own
            elif not (adjacent and previous.kind == "code"):
                group = None
            if match:
                found.append(Function(match.group(1), header, token, own, group))
        else:
            group = None if token.kind == "comment" else group
        previous = token
    return found


def anchor(name):
    return re.sub(r"[^a-z0-9_-]", "", name.lower().replace(" ", "-"))


def declaration(text):
    """A declaration on one line of the reference's code blocks: the
    header's line breaks and indentation folded to single spaces."""
    return re.sub(r"\s+", " ", text).replace("( ", "(").replace(" )", ")")


def strip_bodies(text):
    """A class-interface declaration with the bodies of its inline functions
    replaced by { ... }; class and enum bodies are kept."""
    if re.match(r"\s*(template\s*<[^>]*>\s*)?(class|struct|enum|union)\b", text):
        return text
    out = []
    depth = 0
    for c in text:
        if c == "{":
            if depth == 0:
                out.append("{ ... }")
            depth += 1
        elif c == "}":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def header_intro(tokens):
    """The opening comment of a header, before its include guard or pragma."""
    if tokens and tokens[0].kind == "comment":
        return comment_text(tokens[0]), tokens[0]
    return "", None


def c_section(path, rel, tokens, functions):
    lines = []
    intro, intro_token = header_intro(tokens)
    lines.append("## %s" % rel)
    lines.append("")
    if intro:
        lines.append(intro)
        lines.append("")
    by_token = {id(f.token): f for f in functions}
    previous = None
    pending = None  # a comment waiting for the statement below it
    shown_groups = set()
    for token in tokens:
        if token is intro_token:
            previous = token
            continue
        if token.kind == "comment":
            if pending is not None:
                lines.append(comment_text(pending))
                lines.append("")
            pending = token
        elif token.kind == "code":
            above = pending if pending is not None and pending.last == token.first - 1 else None
            if pending is not None and above is None:
                lines.append(comment_text(pending))
                lines.append("")
            pending = None
            function = by_token.get(id(token))
            if function is not None:
                lines.append("### `%s`" % function.name)
                lines.append("")
                lines.append("```c")
                lines.append(declaration(token.text))
                lines.append("```")
                lines.append("")
                if function.own is not None:
                    lines.append(comment_text(function.own))
                    lines.append("")
                if function.group is not None and function.group is not function.own:
                    lines.append("Of the group under `%s`: %s" %
                                 (group_head(functions, function.group), comment_text(function.group)))
                    lines.append("")
                if function.own is not None:
                    shown_groups.add(id(function.own))
            elif not token.text.startswith("#"):
                lines.append("```c")
                lines.append(token.text)
                lines.append("```")
                lines.append("")
                if above is not None:
                    lines.append(comment_text(above))
                    lines.append("")
        else:
            if pending is not None:
                lines.append(comment_text(pending))
                lines.append("")
            pending = None
        previous = token
    if pending is not None:
        lines.append(comment_text(pending))
        lines.append("")
    return lines


def group_head(functions, group):
    for f in functions:
        if f.own is group:
            return f.name
    return "?"


def cpp_section(rel, tokens):
    lines = ["## %s" % rel, ""]
    intro, intro_token = header_intro(tokens)
    if intro:
        lines.append(intro)
        lines.append("")
    block = []
    pending = None

    def close():
        if block:
            lines.append("```cpp")
            lines.extend(block)
            lines.append("```")
            lines.append("")
            del block[:]

    last = None
    for token in tokens:
        if token is intro_token or token.kind == "preproc":
            last = token
            continue
        if token.kind == "comment":
            close()
            if pending is not None:
                lines.append(comment_text(pending))
                lines.append("")
            pending = token
        else:
            if pending is not None:
                if pending.last == token.first - 1 and not block:
                    text = comment_text(pending)
                    close()
                    lines.append(text)
                    lines.append("")
                else:
                    lines.append(comment_text(pending))
                    lines.append("")
                pending = None
            elif last is not None and last.kind == "code" and last.last != token.first - 1:
                close()
            block.append(strip_bodies(token.text))
        last = token
    close()
    if pending is not None:
        lines.append(comment_text(pending))
        lines.append("")
    return lines


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "reference", "reference.md"))
    parser.add_argument("--include", default=os.path.join(ROOT, "include"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    include = args.include
    qldir = os.path.join(include, "ql")
    c_headers = sorted(f for f in os.listdir(qldir) if f.endswith(".h"))
    cpp_headers = sorted(f for f in os.listdir(qldir) if f.endswith(".hpp"))

    parsed = {}
    everything = []
    for name in c_headers:
        path = os.path.join(qldir, name)
        tokens = tokenize(read(path))
        functions = c_functions("ql/" + name, tokens)
        parsed[name] = (path, tokens, functions)
        everything.extend(functions)

    seen = {}
    for f in everything:
        seen.setdefault(f.name, []).append(f)
    missing = [f for f in everything if f.own is None]
    twice = [fs for fs in seen.values() if len(fs) > 1]
    if args.check and (missing or twice):
        if missing:
            print("%d public function(s) have no comment of their own directly above the "
                  "declaration (what it does, its arguments, the codes it returns for bad "
                  "input):" % len(missing))
            for f in missing:
                print("  include/%s:%d: %s" % (f.header, f.token.first, f.name))
        for fs in twice:
            print("%s is declared more than once: %s" %
                  (fs[0].name, ", ".join("include/%s:%d" % (f.header, f.token.first) for f in fs)))
        print("Add the comments, then regenerate the reference with: " + REGENERATE)
        return 1

    out = ["# Quelor interface reference", "",
           "Generated by scripts/reference.py from the headers in include/; do not edit.", "",
           "The functions of the C interface but `ql_err_to_string` and `ql_get_last_error` "
           "return a `ql_err`: `QL_SUCCESS` (0) or an error code, whose text `ql_get_last_error` "
           "gives on the same thread. Their outputs are written only on success. Beside the "
           "codes each function's comment names, every function that takes arrays refuses a "
           "null handle with `QL_ERR_INVALID_ARRAY` (201) and, where it computes, an array of "
           "another device than the active one with `QL_ERR_WRONG_DEVICE` (208); a null "
           "pointer for a result is `QL_ERR_INVALID_ARGUMENT` (202), and a failing device "
           "allocation `QL_ERR_OUT_OF_MEMORY` (101).", "", "Headers:", ""]
    for name in c_headers:
        out.append("- [ql/%s](#%s) (%d functions)" %
                   (name, anchor("ql/" + name), len(parsed[name][2])))
    for name in cpp_headers:
        out.append("- [ql/%s](#%s) (class interface)" % (name, anchor("ql/" + name)))
    out.append("")
    out.append("# The function interface")
    out.append("")
    for name in c_headers:
        path, tokens, functions = parsed[name]
        out.extend(c_section(path, "ql/" + name, tokens, functions))
    out.append("# The class interface")
    out.append("")
    out.append("Namespace `ql`. Failures throw `ql::exception` with the error code and text.")
    out.append("")
    for name in cpp_headers:
        tokens = tokenize(read(os.path.join(qldir, name)))
        out.extend(cpp_section("ql/" + name, tokens))

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out).rstrip() + "\n")
    print("reference: %d functions of %d C headers and %d class-interface headers in %s" %
          (len(everything), len(c_headers), len(cpp_headers), args.out))
    if missing:
        print("reference: %d function(s) without a comment of their own (--check names them)" %
              len(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())
