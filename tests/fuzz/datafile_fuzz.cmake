# libFuzzer target of the data-file container: its sources compiled in with the fuzzer's
# coverage and ASan/UBSan. Included from this folder's CMakeLists.txt after the clang checks.
file(GLOB fuzz_datafile_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/datafile/*.cpp)
add_executable(fuzz_datafile ${CMAKE_CURRENT_SOURCE_DIR}/datafile_fuzz.cpp ${fuzz_datafile_sources})
target_include_directories(fuzz_datafile PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_datafile PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(fuzz_datafile PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_datafile PRIVATE engine_script engine_core)
