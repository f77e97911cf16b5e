# The libFuzzer target: clang only, with the library's sources compiled
# again with coverage instrumentation so that the fuzzer sees inside them.
if(SPECTRUM_ANALYZER_FUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SPECTRUM_ANALYZER_FUZZER needs clang")
  endif()
  add_library(spectrum_analyzer_fuzz_objects OBJECT ${SPECTRUM_ANALYZER_SOURCES})
  target_include_directories(spectrum_analyzer_fuzz_objects PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(spectrum_analyzer_fuzz_objects PRIVATE SPECTRUM_ANALYZER_BUILDING)
  target_link_libraries(spectrum_analyzer_fuzz_objects PUBLIC spectrum_analyzer_settings Threads::Threads)
  target_compile_options(spectrum_analyzer_fuzz_objects PUBLIC -fsanitize=fuzzer-no-link)

  add_executable(analyzer_fuzzer tests/fuzz/analyzer_fuzzer.cpp $<TARGET_OBJECTS:spectrum_analyzer_fuzz_objects>)
  target_link_libraries(analyzer_fuzzer PRIVATE spectrum_analyzer_fuzz_objects)
  target_link_options(analyzer_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
