#!/usr/bin/env python3
"""The folders keep their layers: every #include "dir/..." goes down the layer order, and
the folder graph has no cycle.

    layers_test.py ROOT
"""
import pathlib
import re
import sys
import tempfile

# From the bottom. A folder may include its own headers and those of the folders listed
# for it; nothing else. The hosts stand on top: the POSIX program, the browser and Node.
LAYERS = {
    "contract": [],
    "core": ["contract"],
    "numeric": ["core", "contract"],
    "console": ["numeric", "core", "contract"],
    "control": ["console", "numeric", "core", "contract"],
    "text": ["console", "numeric", "core", "contract"],
    "diagnostics": ["control", "text", "console", "numeric", "core", "contract"],
    "lsp": ["diagnostics", "control", "text", "console", "numeric", "core", "contract"],
    "run": ["diagnostics", "control", "text", "console", "numeric", "core", "contract"],
    "platform": ["run", "lsp", "diagnostics", "control", "text", "console", "numeric", "core", "contract"],
    "web": ["run", "diagnostics", "control", "text", "console", "numeric", "core", "contract"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.M)


def edges(root):
    """(from folder, included path, file) for every include of another folder's header."""
    found = []
    for folder in LAYERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name.endswith("_test.cpp"):
                continue
            for m in INCLUDE.finditer(path.read_text(encoding="utf-8", errors="replace")):
                if m.group(1) != folder:
                    found.append((folder, f"{m.group(1)}/{m.group(2)}", path.relative_to(root)))
    return found


def cycle(graph):
    """A cycle of the folder graph as a list of folders, or None."""
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, stack)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def check(root):
    """The problems of the tree at root, and the folder graph."""
    problems = []
    graph = {}
    for folder, included, path in edges(root):
        target = included.split("/")[0]
        graph.setdefault(folder, set()).add(target)
        if target not in LAYERS:
            problems.append(f"{path}: includes {included}, a folder of no layer")
        elif target not in LAYERS[folder]:
            problems.append(f"{path}: includes {included}, above or beside {folder}/")
    loop = cycle(graph)
    if loop:
        problems.append("the folders include each other: " + " -> ".join(loop))
    return problems, graph


def check_finds_faults():
    """The check itself: a tree with an upward include and a cycle must fail on both."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for folder, text in [("core", '#include "run/startup.h"\n'),
                             ("run", '#include "core/cycle.h"\n'),
                             ("contract", '  #include "contract/host.h"\n')]:
            (root / folder).mkdir()
            (root / folder / "a.cpp").write_text(text)
        problems, _ = check(root)
        assert any("core/a.cpp: includes run/startup.h" in p for p in problems), problems
        assert any("include each other" in p for p in problems), problems
        assert len(problems) == 2, problems


def main():
    check_finds_faults()
    root = pathlib.Path(sys.argv[1]).resolve()
    problems, graph = check(root)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(graph)} folders, every include goes down the layers, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
