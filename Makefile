# Front door: `make` builds build/rgs, `make run` runs the demo, `make test` runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
MEMCHECK_BUILD ?= build-memcheck
WEB_BUILD  ?= build-web
WEB_TREE   ?= build-web-tree
VSIX_BUILD ?= build-vsix
DEB_BUILD  ?= build-deb
DEB_OUT    ?= .
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Debian packages: what building the program needs, what `make deb` adds, and what the tests
# need on top (nodejs brings npm, or Debian's npm package is added when it does not).
BUILD_PACKAGES = cmake make g++ libasound2-dev nlohmann-json3-dev libncurses-dev
DEB_PACKAGES   = dpkg-dev file
TEST_PACKAGES  = clang libgtest-dev libgmock-dev googletest python3 python3-pyte tmux \
                 groff-base libclang-rt-14-dev libbenchmark-dev procps \
                 lintian man-db vim neovim bash-completion zsh nodejs bindfs chromium firefox-esr python3-websocket \
                 xvfb xdotool xterm stterm xfonts-base fonts-dejavu-core locales
# The web edition: Debian's emscripten, whose optimizer needs acorn from Debian's node modules,
# and the console fonts the page's font is drawn from.
WEB_PACKAGES   = cmake make python3 emscripten node-acorn nodejs console-setup-linux
NODE_MODULES   = /usr/share/nodejs:/usr/lib/nodejs

.PHONY: all run test deps test-deps unit install uninstall deb clean fuzz memcheck stress web vsix bench

all: $(BUILD)/rgs

# The program alone; `make test` builds the rest (the tests, the software-format build and
# the benchmarks).
$(BUILD)/rgs: FORCE
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS) --target rgs

# Installs what is missing of the given Debian packages (as root).
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	$(if $(2),command -v npm >/dev/null 2>&1 || missing="$$missing npm";) \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else echo "missing Debian packages (run as root to install):$$missing"; fi; fi
endef

# What building the program needs; test-deps adds the package tools and the test tools.
deps:
	$(call install_missing,$(BUILD_PACKAGES))

test-deps:
	$(call install_missing,$(BUILD_PACKAGES) $(DEB_PACKAGES) $(TEST_PACKAGES) $(WEB_PACKAGES),npm)

run: deps all
	$(BUILD)/rgs examples/demo.rgs

# The VS Code extension as a package, $(VSIX_BUILD)/rgs-VERSION.vsix: editors/vscode with
# its language client from npm (the versions of its lock file), packed by @vscode/vsce.
vsix:
	$(call install_missing,nodejs,npm)
	rm -rf $(VSIX_BUILD)/extension
	mkdir -p $(VSIX_BUILD)
	cp -r editors/vscode $(VSIX_BUILD)/extension
	cd $(VSIX_BUILD)/extension && npm ci --no-audit --no-fund --loglevel=error && \
	  npx vsce package --allow-missing-repository --skip-license \
	    --out ../rgs-$$(node -p 'require("./package.json").version').vsix

# The web edition into build-web/: the page (index.html) and rgs-node.js for Node.js; the
# build's own files go to build-web-tree/, the page's npm packages (the editor and its
# bundler, as web/package-lock.json pins them) to web/node_modules/.
web:
	$(call install_missing,$(WEB_PACKAGES),npm)
	@if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then \
	  echo "installing the page's npm packages (web/package-lock.json)"; \
	  cd web && npm ci --no-audit --no-fund --loglevel=error; fi
	@test -f $(WEB_TREE)/CMakeCache.txt || NODE_PATH=$(NODE_MODULES) emcmake cmake -S web -B $(WEB_TREE) \
	  -DCMAKE_BUILD_TYPE=Release -DRGS_WEB_OUT=$(abspath $(WEB_BUILD)) >/dev/null
	NODE_PATH=$(NODE_MODULES) cmake --build $(WEB_TREE) -j $(JOBS)

# Every test twice: a release build with g++, and clang with AddressSanitizer and UBSan
# (the web edition's tests in the first). Configuring again finds the test tools that
# test-deps has just installed, and the web build; without emscripten (not root, so not
# installed) the web edition and its tests are left out, saying so.
test: test-deps
	@if command -v emcmake >/dev/null 2>&1; then $(MAKE) --no-print-directory web; \
	else echo "emscripten not installed: the web edition and its tests are left out"; fi
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRGS_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRGS_SANITIZE=ON -DRGS_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

# libFuzzer targets (clang, AddressSanitizer, UBSan): every kept input once, then each
# target for FUZZ_SECONDS, all side by side.
fuzz:
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	python3 fuzz/run_fuzz.py --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS)

# The whole test suite with every run of rgs, and the unit tests, under valgrind's memcheck.
memcheck:
	@test -f $(MEMCHECK_BUILD)/CMakeCache.txt || cmake -S . -B $(MEMCHECK_BUILD) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(MEMCHECK_BUILD) -j $(JOBS)
	sh tests/robustness/memcheck.sh $(MEMCHECK_BUILD) $(JOBS)

# The golden Ctrl+S cases, each run 200 times at once beside busy processes: a key read
# from a file must be seen at the same statement however the runs are scheduled.
stress: all
	python3 tests/keys/stress_ctrl_s.py --rgs $(BUILD)/rgs --runs 200 --load 8 \
	  tests/scripts/debugger/ctrl_s*.rgs

# The benchmark, never a test: rgs's start and exit, then rgs beside the peer interpreters
# and the C floors (bench/README.md).
bench: all
	bench/run.sh $(BUILD)/rgs

install: all
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Removes what the last `make install` installed, as its manifest lists it, and then the
# folders of rgs's own that are left empty.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing to uninstall: no $(BUILD)/install_manifest.txt"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do rm -fv "$$f"; done < $(BUILD)/install_manifest.txt
	@sed -n 's:\(.*/rgs\)/.*:\1:p' $(BUILD)/install_manifest.txt | sort -ru | \
	  while IFS= read -r d; do find "$$d" -depth -type d -empty -delete 2>/dev/null || true; done
	@rm -f $(BUILD)/install_manifest.txt

# The Debian package rgs_VERSION_ARCH.deb, built apart from build/ with Debian's
# hardening flags and without the tests.
deb:
	$(call install_missing,$(BUILD_PACKAGES) $(DEB_PACKAGES))
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DRGS_TESTS=OFF
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/rgs_*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	cp $(DEB_BUILD)/rgs_*.deb $(DEB_OUT)/

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(MEMCHECK_BUILD) $(DEB_BUILD) $(WEB_BUILD) $(WEB_TREE) $(VSIX_BUILD) rgs_*.deb

FORCE:
