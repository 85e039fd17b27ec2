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

# A test body (a *_test.cpp file) is calls into the optimised libraries and their assertions,
# yet at the build's -O2 the bodies took half of the whole build's time, most of it spent
# optimising code that runs once, and much of the rest parsing GoogleTest and the standard
# headers again for every file. In the optimised configurations the bodies of a test program
# are compiled at -Og with those headers precompiled: each body builds in about two fifths of
# the time. The program's other files (fixtures, pixel checks, the player bot) keep the
# build's level and skip the precompiled headers, whose options must match.
# The headers are precompiled once for all the test programs, by a program of their own built
# with the bodies' options, where each program made its own: a .gch is some 100 MB and about
# 4.5 s of a core, 44 times over. The programs' own definitions (paths to fixture programs and
# the like) are never looked at by these headers, so the one .gch is valid for every program;
# -Winvalid-pch would say where it is not.
set(KILNARY_TEST_PCH <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <set> <sstream> <string> <vector>)
function(kilnary_test_bodies_build_lean target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(NOT config MATCHES "^(RELWITHDEBINFO|RELEASE)$")
    return()
  endif()
  string(REGEX MATCH "-O[0-3s]" level "${CMAKE_CXX_FLAGS_${config}}")
  set(helpers ${ARGN})
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  target_compile_options(${target} PRIVATE -Og)
  if(NOT TARGET kilnary_test_pch)
    # An executable, so that its code is position-independent as the test programs' is.
    add_executable(kilnary_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
    target_link_libraries(kilnary_test_pch PRIVATE GTest::gtest)
    target_compile_options(kilnary_test_pch PRIVATE -Og)
    target_precompile_headers(kilnary_test_pch PRIVATE ${KILNARY_TEST_PCH})
  endif()
  target_precompile_headers(${target} REUSE_FROM kilnary_test_pch)
  if(helpers)
    set_source_files_properties(${helpers} PROPERTIES COMPILE_OPTIONS "${level}" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# kilnary_test(<area> [LIBS <targets...>] [DIR <dir>] [RESOURCE_LOCK <name>])
# One GoogleTest executable per area, from tests/<area>/*.cpp, labelled with the area. With
# RESOURCE_LOCK its tests never run at the same time as other tests holding the same lock.
# A folder that has its own main.cpp gets gtest without gtest_main.
function(kilnary_test area)
  cmake_parse_arguments(ARG "" "DIR;RESOURCE_LOCK" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}/${area}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "${area}")
  add_executable(tests_${name} ${srcs})
  kilnary_test_bodies_build_lean(tests_${name} ${srcs})
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(EXISTS "${ARG_DIR}/main.cpp")
    target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} kilnary_test_support GTest::gtest GTest::gmock)
  else()
    target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} kilnary_test_support GTest::gtest_main GTest::gmock)
  endif()
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  # The list is read from the binary when ctest starts. A sanitizer build of a large test binary
  # on a busy machine takes well past the default five seconds just to list its tests, and a
  # listing cut short fails the whole run, so the wait is generous.
  gtest_discover_tests(tests_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${area}" ENVIRONMENT "KILNARY_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${lock})
endfunction()

# kilnary_bench(<name> <source> [LIBS <targets...>])
function(kilnary_bench name src)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# kilnary_game(<name> MANIFEST <manifest.json> [SOURCES <files or folders>...] [FILES <files>...]
#              [DATA_DEPENDS <files>...])
# A runner for one game: the executable <name> in this folder's build directory, with
# data.win beside it, and beside that the game's included FILES (copied whenever they change)
# and the font description files the manifest asks for. The game's code is the library <name>_code (an object library, so every
# compiled function it defines reaches the runner), built from SOURCES (a folder stands for
# every .cpp under it) and the compiled-function table `datapack gen-code` writes from the
# manifest. The table, the asset constants ("knl_assets.h", "knl_functions.h") and data.win
# are made again whenever the manifest changes (data.win also when a DATA_DEPENDS file does: the
# art and sound recipes the manifest names). A function the manifest names that no source
# defines is named at start-up ("knl: no game code defines ..."). Tests of a game's code link
# <name>_code.
function(kilnary_game name)
  cmake_parse_arguments(ARG "" "MANIFEST" "SOURCES;FILES;DATA_DEPENDS" ${ARGN})
  if(NOT ARG_MANIFEST)
    message(FATAL_ERROR "kilnary_game(${name}): MANIFEST is required")
  endif()
  get_filename_component(manifest "${ARG_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(srcs)
  foreach(item IN LISTS ARG_SOURCES)
    get_filename_component(path "${item}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(IS_DIRECTORY "${path}")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${path}/*.cpp")
      # A build folder inside the game's folder holds .cpp files of its own (the generated
      # table, CMake's compiler checks): they are no sources of the game.
      foreach(file IN LISTS found)
        string(FIND "${file}" "${CMAKE_BINARY_DIR}/" at)
        if(NOT at EQUAL 0)
          list(APPEND srcs "${file}")
        endif()
      endforeach()
    elseif(EXISTS "${path}")
      list(APPEND srcs "${path}")
    else()
      message(FATAL_ERROR "kilnary_game(${name}): no source ${path}")
    endif()
  endforeach()

  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${name}_knl")
  set(table "${gen}/knl_functions.cpp" "${gen}/knl_functions.h" "${gen}/knl_assets.h")
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${gen}"
    COMMAND datapack gen-code "${manifest}" "${gen}"
    COMMAND ${CMAKE_COMMAND} -E touch ${table}
    DEPENDS datapack "${manifest}"
    COMMENT "Generating the compiled-function table of ${name}" VERBATIM)
  set(data "${CMAKE_CURRENT_BINARY_DIR}/data.win")
  add_custom_command(OUTPUT "${data}"
    COMMAND datapack build "${manifest}" "${data}"
    DEPENDS datapack "${manifest}" ${ARG_DATA_DEPENDS}
    COMMENT "Building the data file of ${name}" VERBATIM)
  set(included)
  foreach(item IN LISTS ARG_FILES)
    get_filename_component(path "${item}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(file_name "${path}" NAME)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/${file_name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${path}" "${copy}"
      DEPENDS "${path}"
      COMMENT "Copying ${file_name} beside ${name}" VERBATIM)
    list(APPEND included "${copy}")
  endforeach()
  add_custom_target(${name}_data DEPENDS "${data}" ${included})

  add_library(${name}_code OBJECT ${srcs} "${gen}/knl_functions.cpp")
  target_include_directories(${name}_code PUBLIC "${gen}" "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name}_code PUBLIC engine_app)
  add_executable(${name} "${PROJECT_SOURCE_DIR}/game/main/main.cpp")
  target_link_libraries(${name} PRIVATE ${name}_code)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  add_dependencies(${name} ${name}_data)
endfunction()

# kilnary_doc_game(<markdown> <prefix>)
# Builds the game a document spells out, file by file, so the document cannot go stale: every
# fenced block whose info string holds file=NAME is written to NAME in a folder of the build
# tree, which is added like any game folder with its kilnary_game target renamed
# <prefix>_<name> (so it never clashes with a game a reader built from the same document).
function(kilnary_doc_game markdown prefix)
  get_filename_component(stem "${markdown}" NAME_WE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/doc_games/${stem}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${markdown}")
  execute_process(COMMAND awk -v "dir=${dir}" -f "${PROJECT_SOURCE_DIR}/cmake/doc_files.awk" "${markdown}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${dir}/CMakeLists.txt")
    message(FATAL_ERROR "${markdown} spells out no game (no file=CMakeLists.txt block)")
  endif()
  file(READ "${dir}/CMakeLists.txt" text)
  string(REGEX REPLACE "kilnary_game\\(([A-Za-z0-9_]+)" "kilnary_game(${prefix}_\\1" text "${text}")
  file(WRITE "${dir}/CMakeLists.txt" "${text}")
  add_subdirectory("${dir}" "${dir}-build")
endfunction()
