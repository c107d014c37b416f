# tovi_add_library(<name> DIR <folder> [DEPS <targets>...])
# One static library per subsystem; its sources are every .cpp of the folder, so adding a file to a
# subsystem needs no edit here. A folder without sources yet gives an interface library.
function(tovi_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tovi_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tovi_add_test(<name> DIR <folder> DEPS <targets>... [LABELS <labels>...] [SERIAL])
# One GoogleTest executable per test folder, every .cpp of the folder in it. SERIAL: its tests run alone
# (they need the display's pointer, focus or pixels to themselves).
function(tovi_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "DIR" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main tovi_warnings)
  target_compile_definitions(${name} PRIVATE
    TOVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TOVI_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/data"
    TOVI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
    TOVI_SCRIPT_BINARY="$<TARGET_FILE:tovi-script>")
  # Programs run by the tests open their databases under the build tree, never in the user's home.
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  # An empty LABELS value would vanish from the property list and pair LABELS with TIMEOUT.
  set(properties TIMEOUT 300 ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home" RUN_SERIAL ${serial})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
