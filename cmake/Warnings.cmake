# Warnings for our own targets only; third-party headers come in as system includes.
add_library(tovi_warnings INTERFACE)
target_compile_options(tovi_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
# GCC 12 reports -Wrestrict inside libstdc++'s own string copies once they are inlined (GCC bug 105651):
# it fires on correct code and comes and goes with optimisation, so it stays a plain warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tovi_warnings INTERFACE -Wno-error=restrict)
endif()

# CI (scripts/test.sh) turns warnings into errors; local builds keep them as warnings.
option(TOVI_WARNINGS_AS_ERRORS "Treat warnings of our own targets as errors" OFF)
if(TOVI_WARNINGS_AS_ERRORS)
  target_compile_options(tovi_warnings INTERFACE -Werror)
endif()
