# Cross-builds tristim.dll for 64-bit Windows with Debian's mingw-w64 (the
# g++-mingw-w64-x86-64 package), and runs the Windows programs of the build
# (tests, test discovery) under Wine.
#
#   cmake --preset mingw     or     cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
#
# The POSIX-threads flavour of the compiler is used for everything: it has the
# complete C++ thread library (std::thread, std::mutex) that test programs may
# use, and with libgcc, libstdc++ and winpthread linked statically the DLL
# still imports nothing beyond the system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TRISTIM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRISTIM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRISTIM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TRISTIM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRISTIM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C++ runtime, so they run under Wine (or on a Windows
# machine) without libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# CTest and gtest_discover_tests run Windows programs through this wrapper;
# its Wine prefix lives in the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${CMAKE_BINARY_DIR}/wine")
