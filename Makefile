# SPDX-License-Identifier: MIT
# Front door. Installs what is missing (as root, from Debian's archive),
# then drives CMake. Build trees: build/ (release), build-asan/ (ASan+UBSan),
# build-tsan/ (ThreadSanitizer), build-fuzz/ (clang + libFuzzer).

BUILD_PKGS := cmake make g++ pkg-config libsdl2-dev libpng-dev libstb-dev \
              libimagequant-dev netpbm
TEST_PKGS  := libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
              xvfb xauth xdotool imagemagick openbox tmux strace \
              libavcodec-dev libavutil-dev libsdl2-image-dev heaptrack groff-base \
              wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
# CMake's makefiles recurse: without this each level says where it went.
MAKEFLAGS += --no-print-directory

.PHONY: all build install demo test bench fuzz deps-build deps-test clean

all: build

deps-build:
	@sh tools/ensure-packages.sh $(BUILD_PKGS)

deps-test: deps-build
	@sh tools/ensure-packages.sh $(TEST_PKGS)

build: deps-build
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS)

# The three programs, their manual pages, mkshow's bash completion, the licences.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

demo: build
	sh tools/make-demo.sh build

test: deps-test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVGASHOW_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVGASHOW_TESTS=ON -DVGASHOW_SANITIZE=address,undefined >/dev/null
	cmake --build build-asan -j $(JOBS)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVGASHOW_TESTS=ON -DVGASHOW_SANITIZE=thread >/dev/null
	cmake --build build-tsan -j $(JOBS)
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGASHOW_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L unit
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threads
	cd build-fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz

bench: deps-test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVGASHOW_TESTS=ON -DVGASHOW_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS)
	sh bench/run-all.sh build

fuzz: deps-test
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGASHOW_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
