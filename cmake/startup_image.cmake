# The start-up image (data/startup_image.h): the library's own start-up,
# run at build time by tristim_startup_image (the library's objects without
# an image), written out as a source of the library. Cross builds run the
# generator through CMAKE_CROSSCOMPILING_EMULATOR (Wine for mingw-w64); with
# TRISTIM_STARTUP_IMAGE off, or a cross build without an emulator, the
# library has no image and computes its start-up sets every time.
option(TRISTIM_STARTUP_IMAGE "Build the start-up image into the library" ON)

set(TRISTIM_IMAGE_SOURCE ${PROJECT_SOURCE_DIR}/data/startup_image_none.cpp)
set(TRISTIM_IMAGE_RUNS ON)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(TRISTIM_IMAGE_RUNS OFF)
elseif(CMAKE_CROSSCOMPILING AND WIN32)
  find_program(TRISTIM_WINE NAMES wine64 wine PATHS /usr/lib/wine)
  if(NOT TRISTIM_WINE)
    set(TRISTIM_IMAGE_RUNS OFF)
  endif()
endif()
if(TRISTIM_STARTUP_IMAGE AND NOT TRISTIM_IMAGE_RUNS)
  message(STATUS "No start-up image: the generator cannot run here (no Wine)")
endif()
if(TRISTIM_STARTUP_IMAGE AND TRISTIM_IMAGE_RUNS)
  add_executable(tristim_startup_image ${PROJECT_SOURCE_DIR}/tools/startup_image/generate.cpp
                 ${PROJECT_SOURCE_DIR}/data/startup_image_none.cpp)
  target_link_libraries(tristim_startup_image PRIVATE tristim_objects)
  if(NOT WIN32)
    target_link_libraries(tristim_startup_image PRIVATE rt)
  endif()
  set(TRISTIM_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/startup_image.cpp)
  add_custom_command(
    OUTPUT ${TRISTIM_IMAGE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tristim_startup_image> ${TRISTIM_IMAGE_SOURCE}
    DEPENDS tristim_startup_image
    COMMENT "Generating the start-up image"
    VERBATIM)
endif()
target_sources(tristim PRIVATE ${TRISTIM_IMAGE_SOURCE})
target_include_directories(tristim PRIVATE ${PROJECT_SOURCE_DIR})
target_sources(tristim_core PRIVATE ${TRISTIM_IMAGE_SOURCE})
