# Set-up and everyday commands. BUILD is the CMake build folder.
BUILD ?= build
DEMO ?= demo-data
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo package bench format clean windows windows-test windows-installer

all: build

# Installs the Debian packages the build needs; does nothing when they are there.
deps:
	scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: deps build
	scripts/demo $(BUILD)/sabt $(DEMO)

# The Debian package, sabt_VERSION_ARCH.deb, in the build folder.
package: deps build
	cd $(BUILD) && cpack

bench: $(BUILD)/build.ninja
	scripts/install-deps --bench
	cmake --build $(BUILD) -j $(JOBS) --target sabt bench_all
	scripts/bench $(BUILD)

# sabt for Windows, built with MinGW-w64 and the kit in ../shared/qt-mingw,
# run under Wine; in build-windows (see scripts/windows).
windows:
	JOBS=$(JOBS) scripts/windows build

windows-test: windows
	JOBS=$(JOBS) scripts/windows test

# build-windows/sabt-setup-VERSION.exe, and its install and uninstall under Wine.
windows-installer: windows
	JOBS=$(JOBS) scripts/windows installer

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-windows
