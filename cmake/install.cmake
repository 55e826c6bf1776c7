# cmake --install: what a host developer installs and links. Relocatable:
# nothing written holds an absolute path. Under the prefix /usr,
# GNUInstallDirs puts the libraries in Debian's multiarch directory.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(tristim_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tristim)
set(tristim_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tristim)

install(TARGETS tristim EXPORT tristimTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tristim.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET tristim_cli)
  # The program finds the library beside it in the installed tree, wherever
  # the tree is moved (packages for /usr drop this with CMAKE_SKIP_INSTALL_RPATH).
  file(RELATIVE_PATH tristim_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(tristim_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${tristim_bin_to_lib}")
  install(TARGETS tristim_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The CMake package: tristim::tristim, any 1.x at least as new as asked for.
install(EXPORT tristimTargets NAMESPACE tristim:: DESTINATION ${tristim_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tristimConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tristimConfig.cmake INSTALL_DESTINATION ${tristim_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tristimConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tristimConfig.cmake ${PROJECT_BINARY_DIR}/tristimConfigVersion.cmake
  DESTINATION ${tristim_cmake_dir})

# pkg-config finds the prefix from the file's own place (${pcfiledir}), so
# that the tree may move; a build for /usr (the Debian packages) names /usr,
# whose directories pkg-config leaves out of the flags: "-ltristim" alone.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TRISTIM_PC_PREFIX /usr)
else()
  file(RELATIVE_PATH TRISTIM_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" TRISTIM_PC_TO_PREFIX "${TRISTIM_PC_TO_PREFIX}")
  set(TRISTIM_PC_PREFIX "\${pcfiledir}/${TRISTIM_PC_TO_PREFIX}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tristim.pc.in ${PROJECT_BINARY_DIR}/tristim.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tristim.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
  # The release archive's layout: the licence and a short guide at the top,
  # the .def and an import library in the format MSVC's linker reads.
  find_program(TRISTIM_DLLTOOL NAMES llvm-dlltool)
  if(TRISTIM_DLLTOOL)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/tristim.lib
      COMMAND ${TRISTIM_DLLTOOL} -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/api/tristim.def
              -D tristim.dll -l ${PROJECT_BINARY_DIR}/tristim.lib
      DEPENDS ${PROJECT_SOURCE_DIR}/api/tristim.def VERBATIM)
    add_custom_target(tristim_msvc_import_library ALL DEPENDS ${PROJECT_BINARY_DIR}/tristim.lib)
    install(FILES ${PROJECT_BINARY_DIR}/tristim.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/README-windows.txt.in
    ${PROJECT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_SOURCE_DIR}/api/tristim.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/README-windows.txt DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/tools/tristim/tristim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${tristim_doc_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/cie/PROVENANCE.md
    DESTINATION ${tristim_doc_dir} RENAME PROVENANCE-cie.md)
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/astm/PROVENANCE.md
    DESTINATION ${tristim_doc_dir} RENAME PROVENANCE-astm.md)
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/cie2015/PROVENANCE.md
    DESTINATION ${tristim_doc_dir} RENAME PROVENANCE-cie2015.md)
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/GENERATED.md
    DESTINATION ${tristim_doc_dir} RENAME GENERATED-tables.md)
  # The program's guide and the sample file of the man page's examples.
  install(FILES ${PROJECT_SOURCE_DIR}/tools/README.md DESTINATION ${tristim_doc_dir} RENAME README-program.md)
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/samples/cie_tcs_5nm.csv
    DESTINATION ${tristim_doc_dir}/examples)
  install(FILES ${PROJECT_SOURCE_DIR}/data/published/samples/PROVENANCE.md
    DESTINATION ${tristim_doc_dir}/examples)
endif()
