# Warnings for our own targets only; third-party headers come in as system includes.
add_library(tovi_warnings INTERFACE)
target_compile_options(tovi_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
