# Thin wrapper over CMake. Every goal first installs what a fresh Debian machine lacks for it
# (scripts/install-deps.sh GOAL), so `make run` needs no test or benchmark packages.
# CMAKE_ARGS is passed to every configure, e.g. make test CMAKE_ARGS=-DPUZZLES_WERROR=ON.
# `make install` puts the programs and their manual pages under PREFIX (default ~/.local, so
# no root is needed): PREFIX/bin/puzzles, PREFIX/bin/vask, PREFIX/share/man/man1/*.1.
BUILD       ?= build
CHECK_BUILD ?= build-check
BENCH_BUILD ?= build-bench
JOBS        ?= $(shell nproc)
CMAKE_ARGS  ?=
PREFIX      ?= $(HOME)/.local

# What `deps` installs and whether `build` builds the tests; the goals below set their own.
DEPS  = run
TESTS = OFF

.PHONY: all deps build run install test check bench format clean

all: build

deps:
	@scripts/install-deps.sh $(DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUZZLES_TESTS=$(TESTS) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/puzzles

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: DEPS = test
test: TESTS = ON
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

check: DEPS = check
check: deps
	cmake -S . -B $(CHECK_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPUZZLES_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	ctest --test-dir $(CHECK_BUILD) --output-on-failure -j $(JOBS)

bench: DEPS = bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPUZZLES_TESTS=OFF -DPUZZLES_BENCH=ON \
	  $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench_search
	$(BENCH_BUILD)/bench_optimal
	$(BENCH_BUILD)/bench_layers
	$(BENCH_BUILD)/bench_small

format: DEPS = format
format: deps
	clang-format -i engine/*.h engine/*.cpp batch/*.h batch/*.cpp console/*.h console/*.cpp cli/*.h cli/*.cpp \
	  puzzles/*.h puzzles/*.cpp vask/*.h vask/*.cpp \
	  tables/*.h tables/*.cpp optimal/*.h optimal/*.cpp \
	  bounds/*.h bounds/*.cpp sampler/*.h sampler/*.cpp layers/*.h layers/*.cpp small/*.h small/*.cpp tests/*/*.h tests/*/*.cpp bench/*.cpp

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(BENCH_BUILD)
