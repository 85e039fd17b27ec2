# Helpers that turn a folder of sources into a library, a test executable or a benchmark.
# Sources are globbed so that a new file in an area needs no list edits.

# kilnary_library(<target> <dir> [DEPS <targets...>])
# A static library of every .cpp/.c under <dir> (recursively, skipping back-end
# subfolders listed in EXCLUDE); an INTERFACE library when the folder has no sources yet.
function(kilnary_library target dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kilnary_test(<area> [LIBS <targets...>] [DIR <dir>])
# One GoogleTest executable per area, from tests/<area>/*.cpp, labelled with the area.
# A folder that has its own main.cpp gets gtest without gtest_main.
function(kilnary_test area)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}/${area}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "${area}")
  add_executable(tests_${name} ${srcs})
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(EXISTS "${ARG_DIR}/main.cpp")
    target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} kilnary_test_support GTest::gtest GTest::gmock)
  else()
    target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} kilnary_test_support GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(tests_${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${area}" ENVIRONMENT "KILNARY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kilnary_bench(<name> <source> [LIBS <targets...>])
function(kilnary_bench name src)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
