# SPDX-License-Identifier: MIT
# The two commands: `make run` and `make check`. Both install what is missing
# first (Debian packages), then build with CMake. The builds that `make check`
# makes treat warnings as errors; `make run` and a hand-made CMake build do not.

BUILD    := build
ASAN     := build-asan
RELEASE  := build-release
FUZZ     := build-fuzz
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 20
PREFIX   ?= /usr/local

.PHONY: all deps build asan release run install docs check unit e2e bench fuzz fuzz-build fuzz-check format clean

# Warnings are errors where we build to check or measure. `make run` leaves a
# build folder's setting as it is (off in a new one), so that it neither fails
# on a newer compiler's new warning nor rebuilds what `make check` built.
CHECK_GOALS := check unit e2e docs asan release bench fuzz fuzz-check
CHECK_FLAGS := $(if $(filter $(CHECK_GOALS),$(MAKECMDGOALS)),-DNIMBO_WERROR=ON,)

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CHECK_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The API reference is written and checked once, by the plain build; the
# other builds read the same headers and leave it out.
asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=ON -DNIMBO_REFERENCE=OFF $(CHECK_FLAGS) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# The optimised build, with its tests and the benchmarks: optimisers find what
# the other builds hide, and `make bench` measures the same binaries.
release: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=ON -DNIMBO_BENCH=ON -DNIMBO_REFERENCE=OFF \
		$(CHECK_FLAGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: build
	$(BUILD)/bin/nimbo-demo

# The programs, the libraries with their headers, the CMake package, the
# pkg-config file, the desktop entry, icons and manual pages, below PREFIX
# (and DESTDIR, when set, for packaging). The prefix is given at configure
# time too, since it chooses the library folder: lib/<triplet> under /usr,
# lib elsewhere.
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The API reference alone (the plain build writes it too), in
# $(BUILD)/reference/html. An undocumented public name fails it, as it fails
# `make check`.
docs: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CHECK_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target docs

# The API reference, then every test: unit and behaviour tests in the plain,
# the sanitizer and the optimised build, the end-to-end tests on the real
# binaries under Xvfb (with the installation, static and shared, and the
# example built against it), then the fuzzers.
check: build docs asan release
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -L unit
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS) -L unit
	cd $(BUILD) && ctest --output-on-failure -L e2e --no-tests=ignore
	@$(MAKE) --no-print-directory fuzz-check

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

bench: release
	@scripts/run-benchmarks $(RELEASE)

fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DNIMBO_FUZZ=ON -DNIMBO_TESTS=OFF $(CHECK_FLAGS) >/dev/null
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
