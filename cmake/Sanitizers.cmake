if(TOVI_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TOVI_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TOVI_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TOVI_SANITIZE must be empty, 'address' or 'thread', not '${TOVI_SANITIZE}'")
endif()

# Fuzzers: every library is instrumented for coverage, so libFuzzer sees the paths an input takes.
if(TOVI_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
