#!/usr/bin/env python3
"""The editor and shell files, each run by the program that reads it.

  editors_test.py highlight SRC     the Vim syntax (vim -u NONE -es) and the TextMate grammar
                                    (vscode-textmate from npm, under node) on the examples and
                                    highlight.rgs: known words get their kind, and the two agree
                                    on every character; Vim's file type detection
  editors_test.py compiler SRC RGS  :make in Vim runs rgs --check into the quickfix list
  editors_test.py bash BUILD        the bash completion, loaded from an install as
                                    bash-completion loads it: complete -p, then its answers
  editors_test.py zsh BUILD         the zsh completion, found by compinit in an install, typed
                                    into zsh on a pseudo-terminal
  editors_test.py vsix SRC          make vsix: the package's manifest names the grammar and the
                                    language server, and holds the language client

Exits 77 (skipped) only when a program the check needs is missing; make test-deps
installs them all.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77

# The kind of a word, as each editor names it; None is a word with no kind of its own.
VIM = {"command": "rgsCommand", "marker": "rgsMarker", "label": "rgsLabel", "register": "rgsRegister",
       "number": "rgsNumber", "text": "rgsText", "remark": "rgsRemark", None: ""}
TEXTMATE = {"command": "keyword.other.command.rgs", "marker": "entity.name.label.marker.rgs",
            "label": "entity.name.label.reference.rgs", "register": "variable.other.register.rgs",
            "number": "constant.numeric.rgs", "text": "string.unquoted.text.rgs",
            "remark": "comment.line.remark.rgs", None: "source.rgs"}

# Known words: the file, its line with the word in [brackets] (the line as it starts), the kind.
CASES = [
    ("examples/menu.rgs", "[REM] A menu:", "remark"),
    ("examples/menu.rgs", "REM A [menu:]", "remark"),
    ("examples/menu.rgs", "[LBLmenu]", "marker"),
    ("examples/menu.rgs", "[GETKEY] 1 Your choice:", "command"),
    ("examples/menu.rgs", "GETKEY [1] Your choice:", "register"),
    ("examples/menu.rgs", "GETKEY 1 Your [choice:]", "text"),
    ("examples/menu.rgs", "IF 1 [49] hello", "number"),
    ("examples/menu.rgs", "IF 1 49 [hello]", "label"),
    ("examples/menu.rgs", "[FORi] 2 1 3", "marker"),
    ("examples/menu.rgs", "FORi [2] 1 3", "register"),
    ("examples/menu.rgs", "FORi 2 1 [3]", "number"),
    ("examples/menu.rgs", "NEXT [i] 2", "label"),
    ("examples/menu.rgs", "NEXT i [2]", "register"),
    ("examples/menu.rgs", "DISPLAY [Goodbye.]", "text"),
    ("examples/guess.rgs", "[DOshuffle]", "marker"),
    ("examples/guess.rgs", "WHILE [9] -1 shuffle", "register"),
    ("examples/guess.rgs", "WHILE 9 [-1] shuffle", "number"),
    ("examples/guess.rgs", "SETSTR [b] guesses.", "register"),
    ("examples/strings.rgs", "[STOP]", "command"),
    ("tests/packaging/highlight.rgs", "[#!/usr/bin/env] rgs", "remark"),
    ("tests/packaging/highlight.rgs", "  [set] 1 -2.5", "command"),
    ("tests/packaging/highlight.rgs", "  set 1 [-2.5]", "number"),
    ("tests/packaging/highlight.rgs", "SET [12] 5", None),
    ("tests/packaging/highlight.rgs", "SET 12 [5]", "number"),
    ("tests/packaging/highlight.rgs", "[fora] 3 1 10", "command"),
    ("tests/packaging/highlight.rgs", " [FORb] 4 1 2", "command"),
    ("tests/packaging/highlight.rgs", " FORb 4 1 [2]", "number"),
    ("tests/packaging/highlight.rgs", " [LBLindented]", "remark"),
    ("tests/packaging/highlight.rgs", "[lblmenu]", "remark"),
    ("tests/packaging/highlight.rgs", "\t[DISPLAY] after a tab", "remark"),
    ("tests/packaging/highlight.rgs", "[SET1] 5", "remark"),
    ("tests/packaging/highlight.rgs", "IF [10] 3 menu", "register"),
    ("tests/packaging/highlight.rgs", "IFSTR [c] yes it is", "register"),
    ("tests/packaging/highlight.rgs", "IFSTR c [yes] it is", "label"),
    ("tests/packaging/highlight.rgs", "IFSTR c yes [it] is", "text"),
    ("tests/packaging/highlight.rgs", "SWAPSTR [a] word", "register"),
    ("tests/packaging/highlight.rgs", "SWAPSTR a [word]", "text"),
    ("tests/packaging/highlight.rgs", "SNSSET b [0] tail", "register"),
    ("tests/packaging/highlight.rgs", "SNSSET b 0 [tail]", "text"),
    ("tests/packaging/highlight.rgs", "GETKEY [A] Press", "register"),
    ("tests/packaging/highlight.rgs", "DELAY [.5]", "number"),
    ("tests/packaging/highlight.rgs", "CURPOS 40 [12]", "number"),
    ("tests/packaging/highlight.rgs", "DIVREG 1 [2] 3", "register"),
    ("tests/packaging/highlight.rgs", "DIVREG 1 2 [3]", None),
    ("tests/packaging/highlight.rgs", "EXEC [ls] -l", "text"),
]


def script_lines(path):
    """The lines as both editors see them: CR LF line ends when there are carriage returns."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.split("\r\n") if "\r" in text else text.split("\n")
    return lines[:-1] if lines and lines[-1] == "" else lines


def kinds(table, names):
    back = {v: k for k, v in table.items()}
    return [[back.get(n, "?" + str(n)) for n in line] for line in names]


def vim_kinds(names):
    """Vim's groups by kind: rgsRegister_3_1 is a register, rgsWord_3_1 a word of no kind and
    rgsGap_3_1 the blanks before it."""
    plain = {"rgsWord": "", "rgsGap": ""}
    return kinds(VIM, [[plain.get(n.split("_")[0], n.split("_")[0]) for n in line] for line in names])


def run_vim(src, files, out_dir):
    out = os.path.join(out_dir, "vim.json")
    cmd = ["vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-es",
           "--cmd", "set rtp^=" + os.path.join(src, "editors", "vim") + " encoding=latin1 fileencodings=",
           "--cmd", "let g:out = " + json.dumps(out),
           "-S", os.path.join(HERE, "vim_groups.vim"), "--"] + files
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    if p.returncode != 0 or not os.path.exists(out):
        raise SystemExit(f"vim failed (status {p.returncode}):\n{p.stdout}{p.stderr}")
    with open(out) as f:
        return json.load(f)


def run_textmate(src, files, out_dir):
    """The grammar through vscode-textmate, installed from the committed lock file."""
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(HERE, name), out_dir)
    p = subprocess.run(["npm", "ci", "--prefer-offline", "--no-audit", "--no-fund", "--loglevel=error"],
                       cwd=out_dir, capture_output=True, text=True, timeout=300)
    if p.returncode != 0:
        raise SystemExit(f"npm ci failed:\n{p.stdout}{p.stderr}")
    grammar = os.path.join(src, "editors", "vscode", "syntaxes", "rgs.tmLanguage.json")
    p = subprocess.run(["node", os.path.join(HERE, "textmate_scopes.js"), grammar] + files,
                       capture_output=True, text=True, timeout=120,
                       env=dict(os.environ, NODE_PATH=os.path.join(out_dir, "node_modules")))
    if p.returncode != 0:
        raise SystemExit(f"node failed:\n{p.stderr}")
    return json.loads(p.stdout)


def highlight(src):
    for tool in ("vim", "node", "npm"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (make test-deps installs it)")
            return SKIP
    problems = []
    files = sorted(glob.glob(os.path.join(src, "examples", "*.rgs"))) + [os.path.join(HERE, "highlight.rgs")]
    with tempfile.TemporaryDirectory() as tmp:
        vim = run_vim(src, files, tmp)
        textmate = run_textmate(src, files, tmp)
    by_editor = {}
    for f in files:
        if vim[f]["filetype"] != "rgs":
            problems.append(f"vim: {f} has file type {vim[f]['filetype']!r}, not rgs")
        by_editor[f] = {"vim": vim_kinds(vim[f]["groups"]), "textmate": kinds(TEXTMATE, textmate[f])}

    for rel, marked, want in CASES:
        path = os.path.join(src, rel)
        start = marked.index("[")
        plain = marked.replace("[", "").replace("]", "")
        lines = script_lines(path)
        found = [i for i, line in enumerate(lines) if line.startswith(plain)]
        if not found:
            problems.append(f"{rel}: no line starts with {plain!r}")
            continue
        row = found[0]
        for editor, got in by_editor[path].items():
            word = got[row][start:marked.index("]") - 1]
            if any(k != want for k in word):
                problems.append(f"{rel}:{row + 1}: {editor} gives {marked!r} the kinds {word}, not {want}")

    # The two editors agree on every character that is not a blank.
    for f in files:
        lines = script_lines(f)
        v, t = by_editor[f]["vim"], by_editor[f]["textmate"]
        if len(v) != len(lines) or len(t) != len(lines):
            problems.append(f"{f}: {len(lines)} lines, vim saw {len(v)}, textmate {len(t)}")
            continue
        for row, line in enumerate(lines):
            for col, ch in enumerate(line):
                if ch != " " and v[row][col] != t[row][col]:
                    problems.append(f"{f}:{row + 1}:{col + 1}: vim says {v[row][col]}, textmate "
                                    f"{t[row][col]}, in {line!r}")
                    break
    return report(problems)


def detection(src):
    """Vim's file type for script names in any letter case and for a shebang line."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        names = {"UPPER.RGS": b"STOP\r\n", "Mixed.Rgs": b"STOP\r\n", "run-me": b"#!/usr/bin/env rgs\nSTOP\n",
                 "direct": b"#!/usr/local/bin/rgs --columns 40\r\nSTOP\r\n", "notes.txt": b"STOP\r\n",
                 "other": b"#!/usr/bin/env rgsx\nSTOP\n"}
        for name, body in names.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(body)
        files = [os.path.join(tmp, n) for n in names]
        got = run_vim(src, files, tmp)
        for name in names:
            want = name not in ("notes.txt", "other")
            ft = got[os.path.join(tmp, name)]["filetype"]
            if (ft == "rgs") != want:
                problems.append(f"vim: {name} ({names[name][:30]!r}) has file type {ft!r}")
    return problems


def compiler(src, rgs):
    if not shutil.which("vim"):
        print("skipped: vim is not installed (make test-deps installs it)")
        return SKIP
    problems = detection(src)
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "faulty script.rgs")
        with open(script, "wb") as f:
            f.write(b"REM a missing label, a misspelt word, a STOP out of reach, a heading\r\n"
                    b"GOTO nowhere\r\nDISPLY hello\r\nSTOP\r\nLBLheading\r\n")
        want = subprocess.run([rgs, "--check", script], capture_output=True, text=True).stdout.splitlines()
        out = os.path.join(tmp, "qf.json")
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        os.symlink(rgs, os.path.join(bindir, "rgs"))
        cmd = ["vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-es",
               "--cmd", "set rtp^=" + os.path.join(src, "editors", "vim"), "--cmd", "filetype plugin on",
               # Only rgs may run: without the file type plugin :make would run make.
               "-c", "if &makeprg !~# '^rgs ' | cquit | endif", "-c", "silent make",
               "-c", "call writefile([json_encode(map(getqflist(), "
                     "{_, e -> [fnamemodify(bufname(e.bufnr), ':p'), e.lnum, e.text, e.valid, e.type]}))], "
                     + json.dumps(out) + ")",
               "-c", "qall!", script]
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL, cwd=tmp,
                           env=dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", "")))
        if not os.path.exists(out):
            return report(problems + [f"vim :make wrote no quickfix list (status {p.returncode}):\n"
                                      f"{p.stdout}{p.stderr}"])
        with open(out) as f:
            got = json.load(f)
    if len(want) < 3:
        problems.append(f"rgs --check found too little to compare: {want}")
    expected = []
    for line in want:
        name_line, text = line[len(script) + 1:].split(": ", 1)
        hint = text.startswith("hint: ")
        expected.append([script, int(name_line.rstrip(":")), text[6:] if hint else text, 1, "I" if hint else ""])
    if not any(e[4] == "I" for e in expected):
        problems.append(f"rgs --check gave no hint to read: {want}")
    if got != expected:
        problems.append(f"quickfix list after :make\n  got:  {got}\n  want: {expected}")
    return report(problems)


def install(build, prefix):
    p = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if p.returncode != 0:
        raise SystemExit(f"cmake --install failed:\n{p.stdout}{p.stderr}")


# Command lines typed so far, and the answers the completion must give, in any order.
BASH_CASES = [
    ("rgs --col", ["--columns"]),
    ("rgs --", ["--columns", "--wav", "--trace", "--errors=exit", "--check", "--lsp", "--help", "--version"]),
    ("rgs --ls", ["--lsp"]),
    ("rgs --lsp ", []),
    ("rgs --err", ["--errors=exit"]),
    ("rgs --columns ", ["40", "80"]),
    ("rgs --columns 4", ["40"]),
    ("rgs --columns=", ["40", "80"]),
    ("rgs ", ["a.rgs", "B.RGS", "c.Rgs", "sub"]),
    ("rgs --check a.rgs ", ["a.rgs", "B.RGS", "c.Rgs", "sub"]),
    ("rgs sub/", ["sub/deep.rgs"]),
    ("rgs --wav ", ["tone.wav", "sub"]),
    ("rgs --trace n", ["notes.txt"]),
    ("rgs --version ", []),
]


def installed_with_files(build, tmp, other):
    """rgs installed under tmp/prefix, and a folder tmp/work of scripts in several letter
    cases, a script in a subfolder, a WAV and one other file to complete among."""
    prefix = os.path.join(tmp, "prefix")
    install(build, prefix)
    work = os.path.join(tmp, "work")
    os.makedirs(os.path.join(work, "sub"))
    for name in ("a.rgs", "B.RGS", "c.Rgs", other, "tone.wav", "sub/deep.rgs"):
        open(os.path.join(work, name), "w").close()
    return prefix, work


def bash(build):
    loader = "/usr/share/bash-completion/bash_completion"
    if not shutil.which("bash") or not os.path.exists(loader):
        print("skipped: bash-completion is not installed (make test-deps installs it)")
        return SKIP
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        prefix, work = installed_with_files(build, tmp, "notes.txt")
        # bash-completion finds a command's completion on first use, in
        # $XDG_DATA_DIRS/bash-completion/completions.
        lines = [f"source {loader}",
                 "__load_completion rgs || echo 'not loaded'",
                 "complete -p rgs"]
        for typed, _ in BASH_CASES:
            lines += [f"COMP_LINE={typed!r}; COMP_POINT=${{#COMP_LINE}}",
                      "read -ra COMP_WORDS <<< \"$COMP_LINE\"",
                      "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')",
                      "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMPREPLY=()",
                      "_rgs rgs \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"",
                      "echo \"${#COMPREPLY[@]}:$(printf '%s|' \"${COMPREPLY[@]}\")\""]
        p = subprocess.run(["bash", "--norc", "--noprofile", "-c", "\n".join(lines)], cwd=work,
                           capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, XDG_DATA_DIRS=os.path.join(prefix, "share"),
                                    BASH_COMPLETION_USER_DIR=os.path.join(tmp, "none")))
    out = p.stdout.splitlines()
    if p.returncode != 0 or len(out) != 1 + len(BASH_CASES):
        return report([f"bash: status {p.returncode}\n{p.stdout}{p.stderr}"])
    if out[0] != "complete -F _rgs rgs":
        problems.append(f"complete -p rgs gives {out[0]!r}")
    for (typed, want), line in zip(BASH_CASES, out[1:]):
        count, answers = line.split(":", 1)
        got = sorted(a for a in answers.split("|") if a) if count != "0" else []
        if got != sorted(want):
            problems.append(f"{typed!r} completes to {got}, not {sorted(want)}")
    return report(problems)


# Command lines typed into zsh, and each line as Tab completes it.
ZSH_CASES = [
    ("rgs --col", "rgs --columns="),
    ("rgs --columns=4", "rgs --columns=40 "),
    ("rgs --columns 8", "rgs --columns 80 "),
    ("rgs --he", "rgs --help "),
    ("rgs --ls", "rgs --lsp "),
    ("rgs --err", "rgs --errors="),
    ("rgs --errors=", "rgs --errors=exit "),
    ("rgs c", "rgs c.Rgs "),
    ("rgs --check a.rgs c", "rgs --check a.rgs c.Rgs "),
    ("rgs sub/", "rgs sub/deep.rgs "),
    ("rgs --wav t", "rgs --wav tone.wav "),
    ("rgs --trace ca", "rgs --trace cat.txt "),
    ("rgs --version c", "rgs --version c"),
]


def zsh(build):
    if not shutil.which("zsh"):
        print("skipped: zsh is not installed (make test-deps installs it)")
        return SKIP
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        prefix, work = installed_with_files(build, tmp, "cat.txt")
        out = os.path.join(tmp, "lines")
        # Under a prefix other than /usr, the one zsh reads there.
        vendor = os.path.join(prefix, "share", "zsh", "site-functions")
        p = subprocess.run(["zsh", "-f", os.path.join(HERE, "zsh_complete.zsh"), out, vendor]
                           + [typed for typed, _ in ZSH_CASES],
                           cwd=work, capture_output=True, text=True, timeout=120, env=dict(os.environ, HOME=tmp))
        got = open(out).read().splitlines() if os.path.exists(out) else []
    for (typed, want), line in zip(ZSH_CASES, got + [None] * len(ZSH_CASES)):
        if line != f"[{want}]":
            problems.append(f"zsh completes {typed!r} to {line!r}, not {want!r}")
    if problems:
        problems.append(f"zsh status {p.returncode}: {p.stdout}{p.stderr}")
    return report(problems)


def vsix(src):
    for tool in ("node", "npm", "make"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (make test-deps installs it)")
            return SKIP
    problems = []
    with open(os.path.join(src, "editors", "vscode", "package.json")) as f:
        version = json.load(f)["version"]
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run(["make", "--no-print-directory", "-C", src, "vsix", f"VSIX_BUILD={tmp}"],
                           capture_output=True, text=True, timeout=600)
        path = os.path.join(tmp, f"rgs-{version}.vsix")
        if p.returncode != 0 or not os.path.exists(path):
            return report([f"make vsix failed (status {p.returncode}):\n{p.stdout}{p.stderr}"])
        with zipfile.ZipFile(path) as z:
            names = set(z.namelist())
            manifest = z.read("extension.vsixmanifest").decode()
            package = json.loads(z.read("extension/package.json"))
            main = os.path.normpath(os.path.join("extension", package.get("main", "")))
            extension = z.read(main).decode() if main in names else ""
            grammars = package.get("contributes", {}).get("grammars", [])
            for g in grammars:
                grammar = os.path.normpath(os.path.join("extension", g["path"]))
                if grammar not in names:
                    problems.append(f"the grammar {g['path']} is not in the package")
                elif json.loads(z.read(grammar)).get("scopeName") != g.get("scopeName"):
                    problems.append(f"the grammar {g['path']} is not of scope {g.get('scopeName')}")
            client = "extension/node_modules/vscode-languageclient/package.json"
            client_version = json.loads(z.read(client))["version"] if client in names else None
    if f'Id="rgs"' not in manifest or f'Version="{version}"' not in manifest:
        problems.append(f"the manifest does not name rgs {version}:\n{manifest}")
    if [g.get("language") for g in grammars] != ["rgs"]:
        problems.append(f"the package's grammars: {grammars}")
    if package.get("activationEvents") != ["onLanguage:rgs"]:
        problems.append(f"activation events: {package.get('activationEvents')}")
    # The server: rgs --lsp, started by the language client the package holds.
    if "'--lsp'" not in extension or "vscode-languageclient/node" not in extension:
        problems.append(f"{main} does not start rgs --lsp through the language client")
    if client_version != package["dependencies"]["vscode-languageclient"]:
        problems.append(f"the package holds vscode-languageclient {client_version}, not "
                        f"{package['dependencies']['vscode-languageclient']}")
    return report(problems)


def report(problems):
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def main():
    mode = sys.argv[1]
    args = [os.path.abspath(a) for a in sys.argv[2:]]
    sys.exit({"highlight": highlight, "compiler": compiler, "bash": bash, "zsh": zsh, "vsix": vsix}[mode](*args))


if __name__ == "__main__":
    main()
