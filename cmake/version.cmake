# The version is set once, by project() in the top-level CMakeLists.txt.
# Everything else that carries it follows from there: the SONAME, the CMake
# package's version file, tristim.pc, the DLL's version resource, the Debian
# packages. The header's macros are part of the C contract and are written out
# by hand, so configuring stops when they disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/tristim.h tristim_version_lines
     REGEX "^#define TRISTIM_VERSION_(MAJOR|MINOR|RELEASE) ")
set(tristim_header_version "")
foreach(part MAJOR MINOR RELEASE)
  string(REGEX MATCH "TRISTIM_VERSION_${part} ([0-9]+)" match "${tristim_version_lines}")
  list(APPEND tristim_header_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN tristim_header_version "." tristim_header_version)
if(NOT tristim_header_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "include/tristim.h says version ${tristim_header_version}, "
                      "CMakeLists.txt says ${PROJECT_VERSION}: set TRISTIM_VERSION_* to match")
endif()

if(WIN32)
  # The DLL's version resource: file and product version, description, copyright.
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/api/tristim.rc.in ${PROJECT_BINARY_DIR}/tristim.rc @ONLY)
  target_sources(tristim PRIVATE ${PROJECT_BINARY_DIR}/tristim.rc)
endif()
