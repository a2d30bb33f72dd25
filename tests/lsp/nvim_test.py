#!/usr/bin/env python3
"""A real editor as the language server's client: Debian's Neovim, headless, opens a script
with the ftplugin of editors/vim, which starts rgs --lsp from PATH; it must show the
checker's diagnostic, jump to the marker line a label lands on, and show hover text.

    nvim_test.py SRC RGS

Exits 77 (skipped) when nvim is not installed; make test-deps installs it.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The protocol test's script of letter case and the first match.
SCRIPT = os.path.join(HERE, "labels.rgs")


def main():
    src, rgs = (os.path.abspath(a) for a in sys.argv[1:3])
    if not shutil.which("nvim"):
        print("skipped: nvim is not installed (make test-deps installs it)")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        os.symlink(rgs, os.path.join(bindir, "rgs"))
        script = os.path.join(tmp, "menu.rgs")
        shutil.copyfile(SCRIPT, script)
        out = os.path.join(tmp, "out.json")
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), HOME=tmp,
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), XDG_DATA_HOME=os.path.join(tmp, "data"),
                   XDG_STATE_HOME=os.path.join(tmp, "state"), XDG_CACHE_HOME=os.path.join(tmp, "cache"))
        cmd = ["nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n",
               "--cmd", "set rtp^=" + os.path.join(src, "editors", "vim"),
               "--cmd", "filetype plugin on",
               "--cmd", "let g:rgs_out = " + json.dumps(out),
               "-c", "luafile " + os.path.join(HERE, "nvim_client.lua"), script]
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL, cwd=tmp,
                           env=env)
        if not os.path.exists(out):
            print(f"nvim wrote nothing (status {p.returncode}):\n{p.stdout}{p.stderr}")
            return 1
        with open(out) as f:
            got = json.load(f)
    problems = []
    if got.get("timeout"):
        problems.append(f"nvim waited in vain for the {got['timeout']}")
    if got.get("filetype") != "rgs" or got.get("clients") != 1:
        problems.append(f"the buffer has file type {got.get('filetype')!r} and {got.get('clients')} clients")
    # Neovim counts lines and columns from 0; severities 1 error, 2 warning.
    want = [[4, 0, 6, 2, 'unknown command word "DISPLY" (nearest: DISPLAY); the line is ignored'],
            [5, 0, 7, 2, "duplicate marker line LBLMenu: every jump to it goes to line 4"]]
    if sorted(got.get("diagnostics") or []) != want:
        problems.append(f"diagnostics {got.get('diagnostics')}, not {want}")
    if got.get("definition") != [4, 0]:
        problems.append(f"go to definition on GOTO Menu went to {got.get('definition')}, not line 4")
    if "`IF r v label`" not in (got.get("hover") or ""):
        problems.append(f"hover on IF: {got.get('hover')!r}")
    for p in problems:
        print(p)
    if problems:
        return 1
    print("Neovim shows the diagnostics, jumps to LBLMenu and shows IF's manual entry")
    return 0


if __name__ == "__main__":
    sys.exit(main())
