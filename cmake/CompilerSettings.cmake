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
