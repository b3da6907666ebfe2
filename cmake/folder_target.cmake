# tervolin_folder_target(<folder> SOURCES a.cc ... [LINKS target ...])
#
# One folder of src/ as its own static library, tervolin_<folder>. Its
# headers are reached as "<folder>/name.h" through an include root that
# holds a link to this folder and nothing else, so only code that links the
# target can include them: an include of a folder the CMakeLists.txt does
# not link fails to compile.
function(tervolin_folder_target folder)
  cmake_parse_arguments(F "" "" "SOURCES;LINKS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  set(target tervolin_${folder})
  add_library(${target} STATIC ${F_SOURCES})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_link_libraries(${target} PUBLIC ${F_LINKS})
  set_property(GLOBAL APPEND PROPERTY TERVOLIN_FOLDER_TARGETS ${target})
endfunction()

# tervolin_app_folder_target(<folder> TARGET <name> SOURCES a.cc ... [LINKS target ...])
#
# One folder of apps/ as its own static library on the public tervolin
# library. Its headers are reached as "<folder>/name.h" through an include
# root of its own, as for src/, so an application folder can include only
# the folders its CMakeLists.txt links: apps/cli and apps/serve both sit on
# apps/field and neither sees the other.
function(tervolin_app_folder_target folder)
  cmake_parse_arguments(F "" "TARGET" "SOURCES;LINKS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include_roots/apps/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  add_library(${F_TARGET} STATIC ${F_SOURCES})
  target_compile_features(${F_TARGET} PUBLIC cxx_std_20)
  target_include_directories(${F_TARGET} PUBLIC $<BUILD_INTERFACE:${root}>)
  target_link_libraries(${F_TARGET} PUBLIC tervolin ${F_LINKS})
endfunction()
