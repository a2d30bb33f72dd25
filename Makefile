# Front door: `make` builds build/rgs, `make run` runs the demo, `make test` runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
MEMCHECK_BUILD ?= build-memcheck
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEBIAN_PACKAGES = cmake make g++ clang libgtest-dev libgmock-dev googletest python3 \
                  python3-pyte tmux libasound2-dev groff-base libclang-rt-14-dev \
                  libbenchmark-dev procps

.PHONY: all run test deps unit install clean fuzz memcheck stress

all: $(BUILD)/rgs

$(BUILD)/rgs: FORCE
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS)

# Installs what is missing of the Debian packages the build and tests need (as root).
deps:
	@missing=""; for p in $(DEBIAN_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else echo "missing Debian packages (run as root to install):$$missing"; fi; fi

run: deps all
	$(BUILD)/rgs examples/demo.rgs

# Every test twice: a release build with g++, and clang with AddressSanitizer and UBSan.
test: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@test -f $(ASAN_BUILD)/CMakeCache.txt || CXX=clang++ cmake -S . -B $(ASAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DRGS_SANITIZE=ON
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

install: all
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

FORCE:
