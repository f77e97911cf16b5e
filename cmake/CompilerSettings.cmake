# Warnings, floating-point rules and sanitizers shared by every target.
add_library(spectrum_analyzer_settings INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(spectrum_analyzer_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow
    # Every multiply and add is rounded on its own, on every compiler and
    # machine, so the pictures come out the same everywhere.
    -ffp-contract=off)
  if(SPECTRUM_ANALYZER_WERROR)
    target_compile_options(spectrum_analyzer_settings INTERFACE -Werror)
  endif()
endif()

if(SPECTRUM_ANALYZER_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${SPECTRUM_ANALYZER_SANITIZE}")
  set(_flags -fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(spectrum_analyzer_settings INTERFACE ${_flags})
  target_link_options(spectrum_analyzer_settings INTERFACE ${_flags})
endif()

if(WIN32)
  # The platform's headers, without the min and max macros and the rarely
  # used interfaces.
  target_compile_definitions(spectrum_analyzer_settings INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Everything linked in: the DLL needs no runtime DLLs beside the system's.
    target_link_options(spectrum_analyzer_settings INTERFACE -static -static-libgcc -static-libstdc++)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # Doubles in SSE2 registers, not the x87 unit, so that every build
      # rounds alike.
      target_compile_options(spectrum_analyzer_settings INTERFACE -msse2 -mfpmath=sse)
    endif()
  endif()
endif()
