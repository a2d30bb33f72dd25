#!/usr/bin/env python3
"""The Debian package and make install / make uninstall, built from the sources as a user would.

  package_test.py deb SRC        make deb; its name, control fields, dependencies and files;
                                 installed with dpkg -i into a scratch root, where rgs
                                 --version and man -w work and every example of the
                                 installed manual pages runs as written in a copy of the
                                 installed examples; removed again without a trace;
                                 lintian finds no error
  package_test.py uninstall SRC  make install PREFIX=P, then make uninstall leaves no file in P
  package_test.py configure SRC  a machine without GoogleTest configures the build all the same

Exits 77 (skipped) only when a program the check needs is missing; make test-deps
installs them all.
"""
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
from doc_examples_test import run_man_page  # noqa: E402

SKIP = 77


def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        raise SystemExit(f"{' '.join(cmd)} failed (status {p.returncode}):\n{p.stdout[-3000:]}{p.stderr[-3000:]}")
    return p.stdout


def project_version(src):
    with open(os.path.join(src, "CMakeLists.txt")) as f:
        return re.search(r"project\(rgs VERSION (\d+\.\d+\.\d+)", f.read()).group(1)


def make(src, *args):
    return run(["make", "--no-print-directory", "-C", src, "JOBS=4", *args])


def build_deb(src, tmp):
    make(src, "deb", f"DEB_BUILD={tmp}/build", f"DEB_OUT={tmp}")
    debs = glob.glob(os.path.join(tmp, "*.deb"))
    if len(debs) != 1:
        raise SystemExit(f"make deb left {debs}, not one package")
    return debs[0]


def expected_files(src):
    """What the package must hold, as paths below /."""
    files = {"usr/bin/rgs", "usr/bin/rgs-test", "usr/share/doc/rgs/copyright", "usr/share/doc/rgs/changelog.gz",
             "usr/share/bash-completion/completions/rgs", "usr/share/zsh/vendor-completions/_rgs",
             "usr/share/rgs/vscode/package.json", "usr/share/rgs/vscode/language-configuration.json",
             "usr/share/rgs/vscode/syntaxes/rgs.tmLanguage.json", "usr/share/rgs/vscode/extension.js",
             "usr/share/rgs/vscode/README.md", "usr/share/nvim/site/ftplugin/rgs.lua"}
    for editor in ("vim/vimfiles", "nvim/site"):
        files |= {f"usr/share/{editor}/{kind}/rgs.vim" for kind in ("ftdetect", "ftplugin", "syntax", "compiler")}
    for page in glob.glob(os.path.join(src, "doc", "*.[17]")):
        files.add(f"usr/share/man/man{page[-1]}/{os.path.basename(page)}.gz")
    for example in glob.glob(os.path.join(src, "examples", "*.rgs")) + glob.glob(os.path.join(src, "examples", "*.keys")) + \
            glob.glob(os.path.join(src, "examples", "*.out")):
        files.add(f"usr/share/doc/rgs/examples/{os.path.basename(example)}")
    return files


def installed_examples(src, folder):
    """The examples as installed in `folder`: a script with a shebang line can run as a
    program, and no other file can."""
    problems = []
    for example in sorted(glob.glob(os.path.join(src, "examples", "*"))):
        name = os.path.basename(example)
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue  # the list of files is checked on its own
        with open(example, "rb") as f:
            shebang = f.read(2) == b"#!"
        if os.access(path, os.X_OK) != shebang:
            problems.append(f"the installed {name} is mode {os.stat(path).st_mode & 0o777:o}")
    return problems


def files_below(root, skip=()):
    found = set()
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in skip]
        found |= {os.path.normpath(os.path.join(rel, n)) for n in names}
    return found


def needed_packages(binary):
    """The Debian packages that hold the shared libraries the program is linked with."""
    packages = set()
    for path in re.findall(r"=> (/\S+)", run(["ldd", binary])):
        real = os.path.realpath(path)
        # The same file under /lib and /usr/lib: dpkg knows it by the name its package gave it.
        for name in (path, real, re.sub(r"^/usr/", "/", real), re.sub(r"^/(?!usr/)", "/usr/", real)):
            owner = subprocess.run(["dpkg", "-S", name], capture_output=True, text=True).stdout
            if owner:
                packages.add(owner.split(":")[0])
                break
        else:
            raise SystemExit(f"no Debian package holds {path}")
    return packages


def deb(src):
    for tool in ("dpkg-deb", "dpkg-shlibdeps", "lintian", "man", "objdump", "ldd"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (make test-deps installs it)")
            return SKIP
    problems = []
    version = project_version(src)
    arch = run(["dpkg", "--print-architecture"]).strip()
    with tempfile.TemporaryDirectory() as tmp:
        package = build_deb(src, tmp)
        if os.path.basename(package) != f"rgs_{version}_{arch}.deb":
            problems.append(f"the package is named {os.path.basename(package)}, not rgs_{version}_{arch}.deb")

        fields = run(["dpkg-deb", "--field", package])
        if not re.search(rf"^Version: {re.escape(version)}$", fields, re.M):
            problems.append(f"control fields without Version: {version}:\n{fields}")
        depends = re.search(r"^Depends: (.*)$", fields, re.M)
        depends = {d.split()[0] for d in depends.group(1).split(", ")} if depends else set()
        built = os.path.join(tmp, "build", "rgs")
        for lib_package in needed_packages(built):
            if not any(lib_package == d or lib_package.startswith(d + ":") for d in depends):
                problems.append(f"rgs is linked with a library of {lib_package}, which Depends ({depends}) lacks")
        if "libasound.so.2" in run(["objdump", "-p", built]) and "libasound2" not in depends:
            problems.append(f"rgs plays sound through ALSA but does not depend on libasound2: {depends}")

        # Installed into a scratch root with its own package database, as dpkg -i installs it.
        root = os.path.join(tmp, "root")
        admin = os.path.join(root, "var", "lib", "dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        open(os.path.join(admin, "status"), "w").close()
        dpkg = ["dpkg", f"--root={root}", "--log=/dev/null", "--force-depends", "--force-script-chrootless"]
        run(dpkg + ["-i", package])
        installed = files_below(root, skip={"var"})
        if installed != expected_files(src):
            problems.append(f"installed files: missing {sorted(expected_files(src) - installed)}, "
                            f"unexpected {sorted(installed - expected_files(src))}")
        got = subprocess.run([os.path.join(root, "usr", "bin", "rgs"), "--version"], capture_output=True, text=True)
        # The first line is exactly "rgs X.Y.Z"; the build information follows it.
        if got.stdout.split("\n")[0] != f"rgs {version}" or got.returncode != 0:
            problems.append(f"installed rgs --version gave {got.stdout!r}, status {got.returncode}")
        problems += installed_examples(src, os.path.join(root, "usr", "share", "doc", "rgs", "examples"))
        # The manual pages' examples, as the pages tell: in a copy of the installed examples,
        # with the installed programs first on PATH.
        env = dict(os.environ, PATH=os.path.join(root, "usr", "bin") + os.pathsep + os.environ.get("PATH", ""))
        env.pop("SHELL", None)
        ran = 0
        for page in sorted(glob.glob(os.path.join(root, "usr", "share", "man", "man*", "*.gz"))):
            with gzip.open(page, "rt", encoding="utf-8") as f:
                text = f.read()
            n, found = run_man_page(page, text, os.path.join(root, "usr", "bin", "rgs"), env,
                                    os.path.join(root, "usr", "share", "doc", "rgs", "examples"),
                                    os.path.join(tmp, "examples"))
            ran += n
            problems += found
        if ran == 0:
            problems.append("the installed manual pages hold no examples")
        if os.path.exists(os.path.join(tmp, "build", "bench")):
            problems.append("make deb built the benchmarks, which the package does not hold")
        man_env = dict(os.environ, MANPATH=os.path.join(root, "usr", "share", "man"))
        for page in sorted(p for p in installed if p.startswith("usr/share/man/")):
            if not page.endswith(".gz"):
                problems.append(f"{page} is not compressed")
                continue
            name, section = os.path.basename(page)[:-3].rsplit(".", 1)
            where = subprocess.run(["man", "-w", section, name], capture_output=True, text=True, env=man_env)
            if where.stdout.strip() != os.path.join(root, page):
                problems.append(f"man -w {section} {name} gave {where.stdout!r} {where.stderr!r}")
            with gzip.open(os.path.join(root, page), "rb") as f:
                if f.read() != open(os.path.join(src, "doc", f"{name}.{section}"), "rb").read():
                    problems.append(f"{page} is not doc/{name}.{section}")
        doc = os.path.join(root, "usr", "share", "doc", "rgs")
        if os.path.exists(os.path.join(doc, "copyright")):
            with open(os.path.join(doc, "copyright")) as f:
                if not f.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/"):
                    problems.append("the copyright file is not in the machine-readable format")
        if os.path.exists(os.path.join(doc, "changelog.gz")):
            with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
                if not f.readline().startswith(f"rgs ({version})"):
                    problems.append(f"the changelog does not begin with version {version}")

        extension = os.path.join(root, "usr", "share", "rgs", "vscode", "package.json")
        if os.path.exists(extension):
            with open(extension) as f:
                if json.load(f).get("version") != version:
                    problems.append(f"the VS Code extension's package.json is not of version {version}")

        run(dpkg + ["--purge", "rgs"])
        left = files_below(root, skip={"var"})
        dirs = [d for d, _, _ in os.walk(root) if not os.path.relpath(d, root).startswith("var")]
        if left or dirs != [root]:
            problems.append(f"dpkg --purge left {sorted(left)} and the folders {dirs}")

        # lintian: no error; its warnings and notes are shown.
        lint = subprocess.run(["lintian", "--fail-on", "error", "--display-info", package], capture_output=True, text=True)
        tags = [line for line in lint.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        print("\n".join(tags) or "lintian: no tags")
        if lint.returncode != 0 or any(t.startswith("E: ") for t in tags):
            problems.append(f"lintian status {lint.returncode}:\n{lint.stdout}{lint.stderr}")
    return report(problems)


def uninstall(src):
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        build, prefix = os.path.join(tmp, "build"), os.path.join(tmp, "prefix")
        run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DRGS_TESTS=OFF"])
        make(src, "install", f"BUILD={build}", f"PREFIX={prefix}")
        installed = files_below(prefix)
        # zsh reads share/zsh/site-functions under a prefix other than /usr.
        for must in ("bin/rgs", "bin/rgs-test", "share/man/man1/rgs.1", "share/man/man1/rgs-test.1",
                     "share/doc/rgs/examples/menu.rgs", "share/doc/rgs/examples/menu.keys",
                     "share/vim/vimfiles/syntax/rgs.vim", "share/bash-completion/completions/rgs",
                     "share/zsh/site-functions/_rgs"):
            if must not in installed:
                problems.append(f"make install put no {must} into the prefix")
        problems += installed_examples(src, os.path.join(prefix, "share", "doc", "rgs", "examples"))
        # The runner installed beside rgs finds it there.
        p = subprocess.run([os.path.join(prefix, "bin", "rgs-test"), os.path.join(prefix, "share", "doc", "rgs", "examples")],
                           capture_output=True, text=True, env=dict(os.environ, PATH="/usr/bin:/bin"))
        if p.returncode != 0 or not p.stdout.endswith(" passed, 0 failed\n"):
            problems.append(f"the installed rgs-test on the installed examples: status {p.returncode}\n{p.stdout}{p.stderr}")
        make(src, "uninstall", f"BUILD={build}")
        left = files_below(prefix)
        if left:
            problems.append(f"make uninstall left {sorted(left)}")
        if os.path.exists(os.path.join(prefix, "share", "doc", "rgs")):
            problems.append("make uninstall left the folder share/doc/rgs")
    return report(problems)


def configure(src):
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run(["cmake", "-S", src, "-B", tmp, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"],
                           capture_output=True, text=True)
    problems = []
    if p.returncode != 0:
        problems.append(f"configuring without GoogleTest failed:\n{p.stdout}{p.stderr}")
    elif "GoogleTest not found" not in p.stderr:
        problems.append(f"configuring without GoogleTest does not say the unit tests are left out:\n{p.stderr}")
    return report(problems)


def report(problems):
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def main():
    mode, src = sys.argv[1], os.path.abspath(sys.argv[2])
    sys.exit({"deb": deb, "uninstall": uninstall, "configure": configure}[mode](src))


if __name__ == "__main__":
    main()
