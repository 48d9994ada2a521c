# The two commands: `make run` and `make check`. Both install what is missing
# first (Debian packages), then build with CMake.

BUILD    := build
ASAN     := build-asan
RELEASE  := build-release
FUZZ     := build-fuzz
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all deps build asan run check unit e2e bench fuzz fuzz-build fuzz-check format clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: build
	$(BUILD)/bin/nimbo-demo

# Every test: unit and behaviour tests in the plain and the sanitizer build,
# the end-to-end tests on the real binaries under Xvfb, then the fuzzers.
check: build asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -L unit
	cd $(BUILD) && ctest --output-on-failure -L e2e --no-tests=ignore
	@$(MAKE) --no-print-directory fuzz-check

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

bench: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF -DNIMBO_BENCH=ON >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@scripts/run-benchmarks $(RELEASE)

fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DNIMBO_FUZZ=ON -DNIMBO_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

# A short run of every fuzzer, part of `make check`.
fuzz-check: fuzz-build
	@scripts/run-fuzzers $(FUZZ) $(FUZZ_SECONDS)

# As long as asked: make fuzz FUZZ_SECONDS=600
fuzz: fuzz-build
	@scripts/run-fuzzers $(FUZZ) $(FUZZ_SECONDS)

format:
	@git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format-14 -i

clean:
	rm -rf $(BUILD) $(ASAN) $(RELEASE) $(FUZZ)
