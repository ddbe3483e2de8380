# Shared CMake helpers: public include roots with a library prefix, and test programs.

# Makes "<prefix>/<module>/<file>.h" resolve to <source_dir>/src/<module>/<file>.h, so every
# include names the library it comes from while the sources keep the plain src/<module> layout.
function(ov_prefixed_include_root target prefix)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${prefix}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT EXISTS "${root}/${prefix}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/src" "${root}/${prefix}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# One GoogleTest program per library; each test case becomes a ctest entry.
function(ov_test_program name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Every test file includes GoogleTest, whose header alone is over a second of each compile:
  # parse it once per program.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With the header first, g++ 12 inlines std::string concatenation differently and reports
    # its known false overflow in the library's own memcpy.
    target_compile_options(${name} PRIVATE -Wno-stringop-overflow)
  endif()
  # The test code itself needs light optimisation and line tables only (it compiles in a third
  # less time); the code under test keeps the build's flags.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  # The sanitized Debug build runs some tables (every capability at the edges of the number
  # range, with the SEIR integrator at its step limit) twenty times slower: give them room.
  set(timeout 600)
  if(OV_SANITIZE)
    set(timeout 2400)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    PROPERTIES ENVIRONMENT "OV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data" TIMEOUT ${timeout})
endfunction()
