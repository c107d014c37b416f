# Warnings for our own targets only; third-party headers come in as system includes.
add_library(tovi_warnings INTERFACE)
target_compile_options(tovi_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# CI (scripts/test.sh) turns warnings into errors; local builds keep them as warnings.
option(TOVI_WARNINGS_AS_ERRORS "Treat warnings of our own targets as errors" OFF)
if(TOVI_WARNINGS_AS_ERRORS)
  target_compile_options(tovi_warnings INTERFACE -Werror)
endif()
