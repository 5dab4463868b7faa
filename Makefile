# Set-up and everyday commands. BUILD is the CMake build folder.
BUILD ?= build
DEMO ?= demo-data
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all build test demo bench format clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	scripts/demo $(BUILD)/sabt $(DEMO)

bench: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target sabt bench_all
	scripts/bench $(BUILD)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
