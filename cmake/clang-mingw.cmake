# Shared part of the clang cross-builds: Debian's clang and lld on the
# mingw-w64 headers and libraries, with the C++ library of the posix-thread
# mingw-w64 GCC. The including file sets CMAKE_SYSTEM_PROCESSOR and
# TOOLCHAIN_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
# LLVM's windres front end; it preprocesses with clang for the same target.
set(CMAKE_RC_COMPILER llvm-windres-14)
set(CMAKE_RC_FLAGS_INIT "--target=${TOOLCHAIN_PREFIX}")

# The mingw-w64 headers and import libraries. As the sysroot it also keeps
# the build machine's own /usr/include out of the search path.
set(CMAKE_SYSROOT /usr/${TOOLCHAIN_PREFIX})

# clang does not find the mingw-w64 GCC's libstdc++ by itself (it looks for
# a plain version folder, Debian's is "12-posix"): name its headers, for the
# compiler only, and its libraries. The posix GCC links winpthread on its
# own; clang must be told, and it is named as the archive so that it is
# linked in, never imported. (lld resolves archives in any order, so the
# flag may stand before the objects; CMake's Windows platform file resets
# the standard libraries, so they can't carry it.)
set(SATTUNER_GCC_DIR /usr/lib/gcc/${TOOLCHAIN_PREFIX}/12-posix)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${SATTUNER_GCC_DIR}/include/c++
    ${SATTUNER_GCC_DIR}/include/c++/${TOOLCHAIN_PREFIX}
    ${SATTUNER_GCC_DIR}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${SATTUNER_GCC_DIR} -l:libwinpthread.a")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-exec)
