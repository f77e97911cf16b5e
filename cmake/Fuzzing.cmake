# The libFuzzer targets (clang only): the analyzer; captured frames, RTP
# packets and capture files; and the tools' input decoding. Each links the
# libraries it exercises, their sources compiled again with coverage
# instrumentation so that the fuzzer sees inside them.
if(NOT SPECTRUM_ANALYZER_FUZZER)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SPECTRUM_ANALYZER_FUZZER needs clang")
endif()

add_library(spectrum_analyzer_fuzz_objects OBJECT ${SPECTRUM_ANALYZER_SOURCES})
target_include_directories(spectrum_analyzer_fuzz_objects PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(spectrum_analyzer_fuzz_objects PRIVATE ${SPECTRUM_ANALYZER_SOURCE_DEFINITIONS})
target_link_libraries(spectrum_analyzer_fuzz_objects PUBLIC spectrum_analyzer_settings Threads::Threads)
target_compile_options(spectrum_analyzer_fuzz_objects PUBLIC -fsanitize=fuzzer-no-link)

# NAME_fuzz_objects, made where the library NAME is made: its sources
# instrumented, with the libraries it links (the instrumented objects of
# the analyzer and the media libraries in place of themselves).
function(spectrum_fuzz_objects library)
  get_target_property(sources ${library} SOURCES)
  get_target_property(folder ${library} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${folder}/")
  add_library(${library}_fuzz_objects OBJECT ${sources})
  target_include_directories(${library}_fuzz_objects PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${library}_fuzz_objects PUBLIC -fsanitize=fuzzer-no-link)
  get_target_property(links ${library} LINK_LIBRARIES)
  list(TRANSFORM links REPLACE "^spectrum_analyzer_static$" "spectrum_analyzer_fuzz_objects")
  list(TRANSFORM links REPLACE "^(spectrum_media_[a-z]+)$" "\\1_fuzz_objects")
  target_link_libraries(${library}_fuzz_objects PUBLIC ${links})
endfunction()
