# The libFuzzer target: clang only, with the library's sources compiled
# again with coverage instrumentation so that the fuzzer sees inside them.
if(SPECTRUM_ANALYZER_FUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SPECTRUM_ANALYZER_FUZZER needs clang")
  endif()
  add_library(spectrum_analyzer_fuzz_objects OBJECT ${SPECTRUM_ANALYZER_SOURCES})
  target_include_directories(spectrum_analyzer_fuzz_objects PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(spectrum_analyzer_fuzz_objects PRIVATE ${SPECTRUM_ANALYZER_SOURCE_DEFINITIONS})
  target_link_libraries(spectrum_analyzer_fuzz_objects PUBLIC spectrum_analyzer_settings Threads::Threads)
  target_compile_options(spectrum_analyzer_fuzz_objects PUBLIC -fsanitize=fuzzer-no-link)

  add_executable(analyzer_fuzzer tests/fuzz/analyzer_fuzzer.cpp $<TARGET_OBJECTS:spectrum_analyzer_fuzz_objects>)
  target_link_libraries(analyzer_fuzzer PRIVATE spectrum_analyzer_fuzz_objects)
  target_link_options(analyzer_fuzzer PRIVATE -fsanitize=fuzzer)
endif()

# The second target: captured frames, RTP packets and capture files, through
# the tools' packet parser, RTP receiver and capture reader.
if(SPECTRUM_ANALYZER_FUZZER)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FUZZ_PCAP REQUIRED IMPORTED_TARGET libpcap)
  add_executable(packet_fuzzer tests/fuzz/packet_fuzzer.cpp
    tools/packet_parser.cpp tools/rtcp_packet.cpp tools/rtp_stream.cpp tools/capture_reader.cpp tools/alaw.cpp)
  target_include_directories(packet_fuzzer PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(packet_fuzzer PRIVATE spectrum_analyzer_settings PkgConfig::FUZZ_PCAP)
  target_compile_options(packet_fuzzer PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(packet_fuzzer PRIVATE -fsanitize=fuzzer)
endif()

# The third: the tools' input decoding, from bytes to the analyzer's form,
# and the same bytes as a capture.
if(SPECTRUM_ANALYZER_FUZZER)
  pkg_check_modules(FUZZ_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(FUZZ_SOXR REQUIRED IMPORTED_TARGET soxr)
  add_executable(input_fuzzer tests/fuzz/input_fuzzer.cpp
    tools/audio_stream.cpp tools/raw_reader.cpp tools/sound_file_reader.cpp tools/resampler.cpp
    tools/raw_format.cpp tools/alaw.cpp tools/packet_parser.cpp tools/rtp_stream.cpp tools/capture_reader.cpp
    $<TARGET_OBJECTS:spectrum_analyzer_fuzz_objects>)
  target_include_directories(input_fuzzer PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(input_fuzzer PRIVATE spectrum_analyzer_fuzz_objects
    PkgConfig::FUZZ_SNDFILE PkgConfig::FUZZ_SOXR PkgConfig::FUZZ_PCAP)
  target_compile_options(input_fuzzer PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(input_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
