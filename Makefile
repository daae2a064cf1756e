# Vorlo: `make run` shows the demo game, `make test` runs the whole test suite
# under the sanitizers, `make bench` runs the benchmarks, `make soak` drives
# the demo through its screens for SOAK_FRAMES frames under the sanitizers and
# watches its memory. Each target installs the Debian packages it needs first.

DEBS := cmake ninja-build g++ pkg-config libsdl2-dev zlib1g-dev libminizip-dev \
        libjpeg62-turbo-dev libpng-dev libcairo2-dev libcups2-dev fonts-liberation \
        libgtest-dev libgmock-dev poppler-utils python3
BENCH_DEBS := libbenchmark-dev liblua5.4-dev libcurl4-openssl-dev

BUILD_TEST := build/test
BUILD_RUN := build/run
BUILD_BENCH := build/bench
JOBS ?= $(shell nproc)
SOAK_FRAMES ?= 10000

.PHONY: all deps bench-deps build run test bench soak clean

all: build

# Installs only what is missing; needs root (or sudo) the first time.
deps:
	@missing=""; for p in $(DEBS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

bench-deps: deps
	@missing=""; for p in $(BENCH_DEBS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD_RUN)/build.ninja: | deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLO_TESTS=OFF

build: deps $(BUILD_RUN)/build.ninja
	cmake --build $(BUILD_RUN) -j $(JOBS)

run: build
	@tools/run_demo.sh $(BUILD_RUN)/vorlo games/demo

$(BUILD_TEST)/build.ninja: | deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLO_SANITIZE=ON

test: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ASAN_OPTIONS=abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

$(BUILD_BENCH)/build.ninja: | bench-deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLO_TESTS=OFF -DVORLO_BENCH=ON

bench: bench-deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/vorlo_bench

soak: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS) --target vorlo
	python3 tools/soak.py --engine $(BUILD_TEST)/vorlo --frames $(SOAK_FRAMES)

clean:
	rm -rf build
