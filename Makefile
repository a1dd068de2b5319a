# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all run test bench clean configure

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# A fresh copy of the sample game each time, so nothing of an earlier run stays.
run: all
	rm -rf $(BUILD)/game
	cp -r sample $(BUILD)/game
	cd $(BUILD)/game && ../vlxbrowse plugins 1

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: all
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf $(BUILD)
