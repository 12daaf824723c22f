# Cross build for aarch64 Linux with Debian's cross toolchain (g++-aarch64-linux-gnu) and the
# target's libraries from the :arm64 -dev packages; scripts/cross-arm64 installs both. Programs
# and tests run through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARENA_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARENA_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ARENA_TARGET_TRIPLE}-g++)

# Debian's multiarch layout: the target's libraries live in /usr/lib/aarch64-linux-gnu beside the
# host's, its headers in /usr/include (shared) and /usr/include/aarch64-linux-gnu. Searching / as
# the root keeps the host's /usr/lib/x86_64-linux-gnu out, since CMake looks in the target's
# multiarch folder only.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARENA_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ARENA_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ARENA_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest runs the test programs (and gtest_discover_tests lists their cases) through the emulator.
# The programs run on the target's multiarch C library (libc6:arm64, which the :arm64 libraries
# depend on), loader included: `-L /`. With `-L /usr/aarch64-linux-gnu` the cross toolchain's own
# loader would load the multiarch libc.so.6 of another build beside it, and threads and forks
# then spin forever inside the C library.
find_program(ARENA_QEMU_AARCH64 qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ARENA_QEMU_AARCH64} -L /)

# The cross driver asks for aarch64-linux-gnu-ld.lld under -fuse-ld=lld (cmake/linker.cmake),
# which Debian does not ship: a folder holding ld.lld by its plain name, given with -B, serves.
find_program(ARENA_HOST_LLD ld.lld)
if(ARENA_HOST_LLD)
  set(arena_lld_dir ${CMAKE_BINARY_DIR}/cross-linker)
  file(MAKE_DIRECTORY ${arena_lld_dir})
  file(CREATE_LINK ${ARENA_HOST_LLD} ${arena_lld_dir}/ld.lld SYMBOLIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${arena_lld_dir}/")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-B${arena_lld_dir}/")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "-B${arena_lld_dir}/")
endif()
