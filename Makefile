# SPDX-License-Identifier: MIT
# Front door. Installs what is missing (as root, from Debian's archive),
# then drives CMake. Build trees: build/ (release), build-web/ (the viewer in
# WebAssembly, for the web show's page), build-asan/ (ASan+UBSan),
# build-tsan/ (ThreadSanitizer), build-fuzz/ (clang + libFuzzer),
# build-arm64/ (the arm64 viewer, cross-built; its tests under qemu-user).

BUILD_PKGS := cmake make g++ pkg-config libsdl2-dev libpng-dev libimagequant-dev netpbm \
              libjpeg62-turbo-dev libgif-dev libwebp-dev libheif-dev libtiff-dev \
              libdav1d-dev libde265-dev
TEST_PKGS  := libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
              xvfb xauth xdotool imagemagick openbox tmux strace x11-utils weston libgl1-mesa-dri procps \
              libavcodec-dev libavutil-dev libsdl2-image-dev heaptrack groff-base ffmpeg \
              webp libheif-examples libavif-bin libtiff-tools desktop-file-utils appstream \
              libsixel-bin zlib1g-dev chafa
# The web viewer: clang for wasm32-wasi with wasi-libc and libc++, llvm's ar
# (GNU ar writes no index a wasm linker reads), binaryen's wasm-opt for Asyncify.
WEB_PKGS   := clang llvm lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
              libclang-rt-14-dev-wasm32 binaryen
# The browser tests: Debian's browsers, driven by puppeteer-core (npm ci in
# tests/web). An npm already on PATH (some nodejs builds carry their own) will do.
BROWSER_PKGS := chromium firefox-esr nodejs $(if $(shell command -v npm),,npm)
# Real photos, the tool mkshow is measured beside and djpeg for the decode
# alone; the picture viewers a held picture is measured beside.
BENCH_PKGS := mate-backgrounds libvips-tools libjpeg-turbo-progs time feh nsxiv chafa
# The arm64 viewer: Debian's cross compiler and, unpacked into its build tree
# rather than installed, SDL2's arm64 headers (deps/unpack-deb.sh says why);
# its tests run under qemu-user, the x86-64 one's also in a Debian 13 root.
DIST_PKGS  := g++-aarch64-linux-gnu
DIST_TEST_PKGS := qemu-user-static libgtest-dev:arm64 debootstrap
SDL2_ARM64 := $(CURDIR)/build-arm64/sdl2/usr/include
ARM64_CMAKE := cmake --no-warn-unused-cli -S . -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
              -DCMAKE_BUILD_TYPE=Release -DVGASHOW_VIEWER_ONLY=ON \
              "-DSDL2_INCLUDE_DIR=$(SDL2_ARM64);$(SDL2_ARM64)/aarch64-linux-gnu"
ARM64      := $(ARM64_CMAKE) -B build-arm64
# The Debian packages (make deb): dpkg-dev for dpkg-shlibdeps and Debian's
# hardening flags, lintian to check them; for the arm64 package's iffshot,
# libpng and zlib of arm64 unpacked into its build tree, and the C and C++
# libraries beside them for what dpkg-shlibdeps reads of them.
DEB_PKGS   := dpkg-dev lintian
DEB_ARM64_LIBS := $(CURDIR)/build-deb/arm64-libs
DEB_FLAGS   = -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
              -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"
JOBS ?= $(shell nproc)
WEB_VIEWER := -DVGASHOW_WEB_VIEWER=$(CURDIR)/build-web/vgashow.html
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
# CMake's makefiles recurse: without this each level says where it went.
MAKEFLAGS += --no-print-directory

.PHONY: all build web install demo dist deb test bench fuzz deps-build deps-dist deps-test deps-dist-test deps-deb clean

all: build

deps-build:
	@sh deps/ensure-packages.sh $(BUILD_PKGS) $(WEB_PKGS)

deps-dist: deps-build
	@sh deps/ensure-arch.sh arm64
	@sh deps/ensure-packages.sh $(DIST_PKGS)
	@sh deps/unpack-deb.sh libsdl2-dev:arm64 build-arm64/sdl2

deps-test: deps-build
	@sh deps/ensure-packages.sh $(TEST_PKGS) $(BROWSER_PKGS)

deps-deb: deps-dist
	@sh deps/ensure-packages.sh $(DEB_PKGS)
	@sh deps/unpack-deb.sh libpng-dev:arm64 libpng16-16:arm64 zlib1g-dev:arm64 zlib1g:arm64 \
	    libc6:arm64 libgcc-s1:arm64 libstdc++6:arm64 $(DEB_ARM64_LIBS)

deps-dist-test: deps-dist
	@sh deps/ensure-packages.sh $(DIST_TEST_PKGS)

tests/web/node_modules: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null
	@touch $@

web: deps-build
	cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	cmake --build build-web -j $(JOBS)

build: web
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(WEB_VIEWER) >/dev/null
	cmake --build build -j $(JOBS)

# The three programs, their manual pages, mkshow's bash completion, the licences.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

demo: build
	sh demo/make-demo.sh build

# The viewers to hand out, stripped: glibc 2.34 or newer, x86-64 and arm64;
# and the web viewer page, for everyone else.
dist: deps-dist web
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(WEB_VIEWER) >/dev/null
	cmake --build build -j $(JOBS) --target handout
	$(ARM64) >/dev/null
	cmake --build build-arm64 -j $(JOBS) --target handout
	@sh tests/dist/floor.sh objdump build/vgashow-linux-x86_64
	@sh tests/dist/floor.sh aarch64-linux-gnu-objdump build-arm64/vgashow-linux-arm64
	mkdir -p dist
	cp build/vgashow-linux-x86_64 build-arm64/vgashow-linux-arm64 build-web/vgashow.html dist/

# The Debian packages, dist/vgashow_VERSION_amd64.deb (the three programs) and
# _arm64.deb (the viewer and iffshot), built with Debian's hardening flags.
deb: deps-deb web
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all && cmake -S . -B build-deb/amd64 -DCMAKE_BUILD_TYPE=Release \
	    $(WEB_VIEWER) $(DEB_FLAGS) >/dev/null
	cmake --build build-deb/amd64 -j $(JOBS)
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=arm64 && \
	    $(ARM64_CMAKE) -B build-deb/arm64 -DVGASHOW_IFFSHOT=ON $(DEB_FLAGS) \
	    -DPNG_PNG_INCLUDE_DIR=$(DEB_ARM64_LIBS)/usr/include -DZLIB_INCLUDE_DIR=$(DEB_ARM64_LIBS)/usr/include \
	    -DPNG_LIBRARY=$(DEB_ARM64_LIBS)/usr/lib/aarch64-linux-gnu/libpng16.so \
	    -DZLIB_LIBRARY=$(DEB_ARM64_LIBS)/lib/aarch64-linux-gnu/libz.so.1 >/dev/null
	cmake --build build-deb/arm64 -j $(JOBS)
	sh packaging/deb/make-deb.sh amd64 build-deb/amd64 dist
	sh packaging/deb/make-deb.sh arm64 build-deb/arm64 dist build-deb/amd64 $(DEB_ARM64_LIBS)

test: deps-test deps-dist-test deb web tests/web/node_modules
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVGASHOW_TESTS=ON $(WEB_VIEWER) \
	    -DVGASHOW_ARM64_VIEWER=$(CURDIR)/build-arm64/vgashow-linux-arm64 -DVGASHOW_DEBS=$(CURDIR)/dist >/dev/null
	cmake --build build -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVGASHOW_TESTS=ON -DVGASHOW_SANITIZE=address,undefined >/dev/null
	cmake --build build-asan -j $(JOBS)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVGASHOW_TESTS=ON -DVGASHOW_SANITIZE=thread >/dev/null
	cmake --build build-tsan -j $(JOBS)
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGASHOW_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	$(ARM64) -DVGASHOW_TESTS=ON >/dev/null
	cmake --build build-arm64 -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L 'unit|mkshow-e2e'
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threads
	cd build-fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz
	cd build-arm64 && ctest --output-on-failure -j $(JOBS) -L 'unit|dist'

bench: deps-test web tests/web/node_modules
	@sh deps/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVGASHOW_TESTS=ON -DVGASHOW_BENCH=ON $(WEB_VIEWER) >/dev/null
	cmake --build build -j $(JOBS)
	sh bench/run-all.sh build

fuzz: deps-test
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGASHOW_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-web build-asan build-tsan build-fuzz build-arm64 build-deb dist
