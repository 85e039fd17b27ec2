# libFuzzer target of the data-file container: its sources compiled in with the fuzzer's
# coverage and ASan/UBSan. Included from this folder's CMakeLists.txt after the clang checks.
file(GLOB fuzz_datafile_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/datafile/*.cpp)
add_executable(fuzz_datafile ${CMAKE_CURRENT_SOURCE_DIR}/datafile_fuzz.cpp ${fuzz_datafile_sources})
target_include_directories(fuzz_datafile PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_datafile PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(fuzz_datafile PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_datafile PRIVATE engine_script engine_core)

# The "SEQN" reader: the sequence area's sources compiled in with the fuzzer's coverage and
# ASan/UBSan, the areas it stands on linked as the build made them (the same ones the sequence
# library itself names: sequences play sounds and start particle systems).
file(GLOB fuzz_seqn_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/sequence/*.cpp)
add_executable(fuzz_seqn ${CMAKE_CURRENT_SOURCE_DIR}/seqn_fuzz.cpp ${fuzz_seqn_sources})
target_include_directories(fuzz_seqn PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_seqn PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(fuzz_seqn PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_seqn PRIVATE engine_layer engine_audio engine_particle)
