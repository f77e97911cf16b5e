# The library: one set of objects, linked as a shared and as a static library.
# Layers, lowest first: the platform (the window-system seam, its software
# stand-in, the tick counter, the heap seam), the analysis, the pictures,
# and the analyzer with its exports.
set(SPECTRUM_ANALYZER_SOURCES
  platform/heap_request.cpp
  dsp/bit_reverse.cpp
  dsp/fft_literal.cpp
  dsp/fft_order.cpp
  dsp/fft_stages.cpp
  dsp/fft_tables.cpp
  dsp/level_meter.cpp
  dsp/log_scale.cpp
  dsp/natural_log.cpp
  dsp/spectrum.cpp
  dsp/twiddle_table.cpp
  drawing/bar_graph.cpp
  drawing/bar_layout.cpp
  drawing/level_view.cpp
  drawing/offscreen_image.cpp
  drawing/spectrogram.cpp
  drawing/spectrum_view.cpp
  drawing/view_drawing.cpp
  analyzer/analysis.cpp
  analyzer/exports.cpp
  analyzer/first_names.cpp
  analyzer/frame_cycle.cpp
  analyzer/mu_law_table.cpp
  analyzer/sample_intake.cpp
  analyzer/settings.cpp
  analyzer/spectrum_analyzer.cpp
  analyzer/status.cpp
  analyzer/version.cpp
  analyzer/views.cpp
  module/application_object.cpp
)

# The software window system's pixels: its fast primitives, or with this
# option its plain ones, which draw every call at once by plain loops and
# copy whole (docs/window-system.md). Both leave every pixel the same; the
# tests run against either.
option(SPECTRUM_ANALYZER_SURFACE_PLAIN
  "Software window system without its fast paths: every call drawn at once, copies whole" OFF)
if(NOT WIN32)
  if(SPECTRUM_ANALYZER_SURFACE_PLAIN)
    list(APPEND SPECTRUM_ANALYZER_SOURCES platform/plain_surface.cpp)
  else()
    list(APPEND SPECTRUM_ANALYZER_SOURCES
      platform/fills_copy.cpp
      platform/pending_fills.cpp
      platform/pixel_fills.cpp
      platform/pixel_surface.cpp)
  endif()
  list(APPEND SPECTRUM_ANALYZER_SOURCES
    platform/drawing_batch.cpp
    platform/surface_contexts.cpp
    platform/surface_drawing.cpp
    platform/surface_host.cpp
    platform/surface_objects.cpp
    platform/tick_count.cpp)
endif()

add_library(spectrum_analyzer_objects OBJECT ${SPECTRUM_ANALYZER_SOURCES})
target_include_directories(spectrum_analyzer_objects PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
# What every compilation of the library's sources is told (the fuzzer's
# compiles them again).
set(SPECTRUM_ANALYZER_SOURCE_DEFINITIONS SPECTRUM_ANALYZER_BUILDING
  SPECTRUM_ANALYZER_SURFACE_PLAIN=$<BOOL:${SPECTRUM_ANALYZER_SURFACE_PLAIN}>)
target_compile_definitions(spectrum_analyzer_objects PRIVATE ${SPECTRUM_ANALYZER_SOURCE_DEFINITIONS})
# The project's version, which analyzer/version.cpp holds the header's
# version macros against.
set_source_files_properties(analyzer/version.cpp PROPERTIES COMPILE_DEFINITIONS
  "SPECTRUM_ANALYZER_PROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};SPECTRUM_ANALYZER_PROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR};SPECTRUM_ANALYZER_PROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH}")
target_link_libraries(spectrum_analyzer_objects PUBLIC spectrum_analyzer_settings)
find_package(Threads REQUIRED)
target_link_libraries(spectrum_analyzer_objects PUBLIC Threads::Threads)

set(SPECTRUM_ANALYZER_PUBLIC_HEADERS
  include/spectrum_analyzer.h)
if(NOT WIN32)
  list(APPEND SPECTRUM_ANALYZER_PUBLIC_HEADERS include/surface_window.h)
endif()

add_library(spectrum_analyzer SHARED $<TARGET_OBJECTS:spectrum_analyzer_objects>)
add_library(spectrum_analyzer_static STATIC $<TARGET_OBJECTS:spectrum_analyzer_objects>)
foreach(_target spectrum_analyzer spectrum_analyzer_static)
  target_include_directories(${_target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${_target} PRIVATE $<BUILD_INTERFACE:spectrum_analyzer_settings>)
  target_link_libraries(${_target} PUBLIC Threads::Threads)
  set_target_properties(${_target} PROPERTIES
    OUTPUT_NAME spectrum_analyzer
    PUBLIC_HEADER "${SPECTRUM_ANALYZER_PUBLIC_HEADERS}")
endforeach()
if(NOT WIN32)
  # A static link from C needs the C++ runtime and the maths library that
  # the library's objects use.
  target_link_libraries(spectrum_analyzer_static INTERFACE stdc++ m)
endif()
set_target_properties(spectrum_analyzer PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

if(WIN32)
  # Exported by ordinal and plain name; on 32-bit the def file's plain names
  # stand for the callee-pops symbols (CreateSpectrumAnalyzer@12 and so on).
  target_sources(spectrum_analyzer PRIVATE module/spectrum_analyzer.def)
  set_target_properties(spectrum_analyzer PROPERTIES PREFIX "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(spectrum_analyzer PRIVATE "LINKER:--enable-stdcall-fixup")
  endif()
else()
  # The symbol list is the whole outside face of the shared library.
  target_link_options(spectrum_analyzer PRIVATE
    "LINKER:--version-script=${PROJECT_SOURCE_DIR}/module/exports.map")
  set_property(TARGET spectrum_analyzer APPEND PROPERTY
    LINK_DEPENDS "${PROJECT_SOURCE_DIR}/module/exports.map")
endif()

add_library(spectrum_analyzer::spectrum_analyzer ALIAS spectrum_analyzer)
add_library(spectrum_analyzer::spectrum_analyzer_static ALIAS spectrum_analyzer_static)
