# SPDX-License-Identifier: MIT
# WebAssembly for the browser: Debian's clang, lld and wasi-libc. The web
# platform (src/pc/web) is chosen by VGASHOW_WEB.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(VGASHOW_WEB ON)
# wasi-libc's C++ library has no exceptions; the program throws none.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# GNU ar writes no symbol index that wasm-ld reads.
# Forced, so a tree first configured before llvm was installed mends too.
find_program(VGASHOW_LLVM_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(VGASHOW_LLVM_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
set(CMAKE_AR "${VGASHOW_LLVM_AR}" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${VGASHOW_LLVM_RANLIB}" CACHE FILEPATH "" FORCE)
