# The two commands of the README: `make run` and `make test`.
# BUILD: the build directory; JOBS: parallel compile jobs and tests;
# PREFIX: where `make install` puts the programs; CMAKE_FLAGS: more for cmake
# (-DBUILD_TESTING=OFF builds without GoogleTest).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all run test bench clean configure install uninstall package fuzz test-sanitize lint

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# Only the browser and what it links; a fresh copy of the sample game each
# time, so nothing of an earlier run stays.
run: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target vlxbrowse
	rm -rf $(BUILD)/game
	cp -r sample $(BUILD)/game
	cd $(BUILD)/game && ../vlxbrowse plugins 1

# ctest's summary, each failure in full and each skip with its reason; a
# build without tests fails here. One test: ctest --test-dir build -R NAME.
test: all
	@tests/run_tests.sh $(BUILD) $(JOBS)

# The sources as .clang-format lays them out, and clean under the checks of
# .clang-tidy (which reads the build's compile commands; the compiler's own
# warnings are the build's business, and clang names more of them than GCC).
lint: $(BUILD)/build.ninja
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) -extra-arg=-Wno-error \
	  '^$(CURDIR)/(app|ui|kit|tools)/' > $(BUILD)/clang-tidy.log 2>&1 \
	  || { grep -E 'error:|warning:' $(BUILD)/clang-tidy.log | sort -u; echo "lint: clang-tidy found the above"; exit 1; }

bench: all
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Every unit and end-to-end test again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

test-sanitize:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(SANITIZER_ENV) tests/run_tests.sh $(ASAN_BUILD) $(JOBS)

# Each fuzz target for FUZZ_SECONDS (clang, libFuzzer). New inputs go to a
# corpus copy in the build directory, never to the committed seeds; a finding
# is written to $(FUZZ_BUILD)/fuzz-findings/<target>/ and fails the run.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10
FUZZ_FLAGS ?=
FUZZ_DIR = $(abspath $(FUZZ_BUILD))

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=clang++ -DVLX_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $$(cat $(FUZZ_BUILD)/tests/fuzz/fuzz_targets.txt)
	@for t in $$(cat $(FUZZ_BUILD)/tests/fuzz/fuzz_targets.txt); do \
	  corpus=$(FUZZ_DIR)/fuzz-corpus/$$t; findings=$(FUZZ_DIR)/fuzz-findings/$$t; \
	  regressions=$(CURDIR)/tests/fuzz/regressions/$$t; \
	  mkdir -p $$corpus $$findings; cp -n tests/fuzz/corpus/$$t/* $$corpus/ 2>/dev/null || true; \
	  [ -d $$regressions ] || regressions=; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	    -rss_limit_mb=2048 -artifact_prefix=$$findings/ $(FUZZ_FLAGS) $$corpus $$regressions \
	    > $(FUZZ_DIR)/$$t.log 2>&1 \
	    || { tail -n 60 $(FUZZ_DIR)/$$t.log; echo "fuzz: $$t failed, input in $$findings"; exit 1; }; \
	  grep -E '^Done' $(FUZZ_DIR)/$$t.log; \
	done

# Installs both programs into PREFIX/bin, their manual pages, the sample game
# and the reference document under PREFIX/share, and vlxfex's bash completion.
# The list of what went where is kept for `make uninstall` (a package build or
# the install test writes cmake's own list anew).
PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed_files.txt

uninstall:
	cmake -DMANIFEST=$(BUILD)/installed_files.txt -P packaging/uninstall.cmake

# A Debian package of what `make install` puts in place, in $(BUILD).
package: all
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
