# Wraps CMake. `make run` computes pi, `make test` builds and runs every test.
BUILD ?= build
DIGITS ?= 1000000
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all build configure run test test-long bench install clean

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pi-agm $(DIGITS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE long

# The long tests (a million digits and more), on their own.
test-long: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L long

# Installs the program, the libraries, headers, CMake package, pkg-config files and man page.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
