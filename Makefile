# SPDX-License-Identifier: MIT
# Wraps CMake. `make` and `make run` build the program and its libraries alone (and `make run`
# computes pi); `make test` builds and runs the tests.
SHELL := /bin/bash
# No "Entering directory" lines, here nor from the makefiles CMake generates, which inherit this.
MAKEFLAGS += --no-print-directory
BUILD ?= build
DIGITS ?= 1000000
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = sscanf count transforms

.PHONY: all build build-tests configure run test test-long test-sanitize test-tsan test-aarch64 test-huge fuzz fuzz-smoke fuzz-build bench bench-load bench-check-cost bench-results install uninstall clean

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS) --target pi-agm piagm_fft piagm_mp

run: build
	./$(BUILD)/pi-agm $(DIGITS)

# Everything, the tests included (a configure without GoogleTest or GMP leaves them out).
build-tests: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build-tests
	cd $(BUILD) && JOBS=$(JOBS) ctest --output-on-failure -j $(JOBS) -LE long

# The long tests (more than about 10 s each, tests/CMakeLists.txt says which), on their own.
test-long: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L long

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own.
test-sanitize:
	$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DPI_AGM_SANITIZE=ON"

# The threaded tests (transforms, products, Newton operations, whole runs on several threads) under
# ThreadSanitizer, in a build of its own. GCC's OpenMP runtime is not built for ThreadSanitizer,
# which then reports its own hand-overs of tasks as races; so this build takes clang and LLVM's
# runtime (libomp) with its ThreadSanitizer tool, Archer (libarcher, loaded through
# OMP_TOOL_LIBRARIES), which tells the sanitizer about the runtime's synchronisation; as Archer
# asks, the sanitizer leaves alone the accesses of modules not built for it (the runtime itself).
TSAN_TESTS ?= CdftThreads|MpThreads|AddSubThreads|SmallIntThreads|TextThreads|ThreadsRun|CoefficientsCheck|RadixTest.Threads|RadixTest.Parts|CmpThreads|MoveDownThreads|ConvBits.EveryFormAndThreadCount|ProdCarry
TSAN_ARCHER ?= $(firstword $(wildcard /usr/lib/llvm-*/lib/libarcher.so))
test-tsan:
	@test -n "$(TSAN_ARCHER)" || { echo "test-tsan needs libarcher.so (Debian: libomp-14-dev)"; exit 1; }
	@CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPI_AGM_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS) --target pi-agm pi-agm-test-hooks fft_cdft_threads_test mp_threads_test mp_add_sub_threads_test \
		mp_small_int_threads_test mp_text_threads_test mp_coefficients_check_test mp_radix_test \
		mp_cmp_threads_test mp_parallel_copy_test fft_conv_test mp_prod_test \
		driver_threads_run_test
	cd build-tsan && OMP_TOOL_LIBRARIES=$(TSAN_ARCHER) \
		TSAN_OPTIONS="halt_on_error=1 exitcode=66 ignore_noninstrumented_modules=1" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The suite cross-built for aarch64 (build-aarch64) and run under qemu-user, then the aarch64
# program against the native one at several requests; installs what it needs (.ci/aarch64).
test-aarch64: build
	JOBS=$(JOBS) .ci/aarch64 $(BUILD)

# Every decimal of two large runs against chudnovsky-pi (bench/chudnovsky_pi.c: GMP, the Chudnovsky
# series), on HUGE_THREADS threads (0: every core); then a run of 67108864 digits on 8 threads with
# checkpoints, killed with SIGKILL after three quarters of its iterations and started again: the
# same file as an uninterrupted run's, in at most 60 % of its time (bench/checkpoint_resume.sh).
# Not in CI: minutes, and a few GiB of memory.
HUGE_REQUESTS ?= 67108864 134217728
HUGE_THREADS ?= 0
test-huge:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPI_AGM_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target pi-agm chudnovsky-pi
	@for r in $(HUGE_REQUESTS); do bench/compare_digits.sh $(BUILD)/pi-agm $$r $(HUGE_THREADS) || exit 1; done
	bench/checkpoint_resume.sh $(BUILD)/pi-agm 67108864 8 75 60

# libFuzzer targets (clang): `make fuzz` runs each for FUZZ_SECONDS, `make fuzz-smoke` briefly.
fuzz-build:
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPI_AGM_FUZZ=ON -DPI_AGM_BUILD_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p build-fuzz/corpus-$$t && \
		echo "fuzzing $$t for $(FUZZ_SECONDS) s" && \
		build-fuzz/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			build-fuzz/corpus-$$t fuzz/corpus/$$t 2>build-fuzz/$$t.log || \
			{ tail -n 40 build-fuzz/$$t.log; exit 1; }; \
		grep -E 'stat::number_of_executed_units|Done' build-fuzz/$$t.log | tr '\n' ' '; echo; \
	done

fuzz-smoke:
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

# The benchmark suite, every run on one core (BENCH_CPU): looks for the peers (FFTW, MPFR,
# Google Benchmark, GNU time, gnuplot; BENCH_INSTALL=1 as root installs what is missing, else it
# says what it skips), runs each Google Benchmark in bench/, then the whole program against the
# MPFR peer and its growth (bench/run_programs.sh); last, unpinned, the programs under other load
# (bench/load.sh). The results go to BENCH_RESULTS, under the
# build directory; `make bench-results` runs the same into bench/results/, the tracked figures.
BENCH_CPU ?= 1
BENCH_RESULTS ?= $(BUILD)/bench-results
bench:
	@bench/setup_peers.sh
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPI_AGM_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@mkdir -p $(BENCH_RESULTS)
	@for f in bench/*_bench.cpp; do \
		b=$$(basename $$f .cpp); \
		if [ -x ./$(BUILD)/bench/$$b ]; then \
			echo "== $$b"; \
			set -o pipefail; \
			taskset -c $(BENCH_CPU) ./$(BUILD)/bench/$$b 2>&1 | tee $(BENCH_RESULTS)/$$b.txt || exit 1; \
		else echo "== $$b: SKIPPED (Google Benchmark not installed)"; fi; \
	done
	CPU=$(BENCH_CPU) RESULTS=$(BENCH_RESULTS) bench/run_programs.sh $(BUILD)
	RESULTS=$(BENCH_RESULTS) bench/load.sh $(BUILD)

# The programs on a shared machine alone (bench/load.sh, also the last part of `make bench`):
# with 0, 1 and 3 cores kept busy by spin loops, and four runs started together; not pinned.
bench-load:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPI_AGM_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target pi-agm
	@cmake --build $(BUILD) -j $(JOBS) --target chudnovsky-pi >/dev/null 2>&1 || \
		echo "bench-load: chudnovsky-pi is not built (it needs GMP and OpenMP for C)"
	@mkdir -p $(BENCH_RESULTS)
	RESULTS=$(BENCH_RESULTS) bench/load.sh $(BUILD)

# The cost of the products' exact check: this build against one without it (bench/check_cost.sh).
bench-check-cost: build
	bench/check_cost.sh $(BUILD)

bench-results:
	$(MAKE) --no-print-directory bench BENCH_RESULTS=$(CURDIR)/bench/results

# Installs the program, the libraries, headers, CMake package, pkg-config files, license and man
# page, and records in MANIFEST every file put in place and every directory made for them;
# `make uninstall` removes exactly those (cmake/install_manifest.sh).
MANIFEST ?= $(BUILD)/pi-agm-install-manifest.txt
install: build
	@cmake/install_manifest.sh install $(BUILD) $(PREFIX) $(MANIFEST)

uninstall:
	@cmake/install_manifest.sh uninstall $(MANIFEST)

clean:
	rm -rf $(BUILD)
