# Shared CMake helpers: public include roots with a library prefix, test programs, and the
# layering of a tree's folders with its include check.

# Makes "<prefix>/<module>/<file>.h" resolve to <source_dir>/src/<module>/<file>.h, so every
# include names the library it comes from while the sources keep the plain src/<module> layout.
function(ov_prefixed_include_root target prefix)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${prefix}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT EXISTS "${root}/${prefix}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/src" "${root}/${prefix}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
  # The include check resolves "<prefix>/..." through the same roots.
  file(RELATIVE_PATH src "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/src")
  get_property(roots GLOBAL PROPERTY OV_INCLUDE_ROOTS)
  if(NOT "root|${prefix}|${src}" IN_LIST roots)
    set_property(GLOBAL APPEND PROPERTY OV_INCLUDE_ROOTS "root|${prefix}|${src}")
  endif()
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

# ov_include_check(MAP <file> PREFIX <prefix> [ABOVE <prefix>...])
# Holds the tree whose include root is <prefix> (see ov_prefixed_include_root) to the layer map
# <file>; ABOVE names the libraries it must never include. The checks of every tree are run by
# ov_layer_include_checks, once all include roots are known.
function(ov_include_check)
  cmake_parse_arguments(C "" "MAP;PREFIX" "ABOVE" ${ARGN})
  string(JOIN " " above ${C_ABOVE})
  set_property(GLOBAL APPEND PROPERTY OV_LAYER_TREES "tree|${C_PREFIX}|${C_MAP}|${above}")
endfunction()

# Writes the include roots, the trees to check and the build folder (build/layer-checks.txt, which
# the check's own test reads too) and, with OV_LAYER_CHECK, adds tools/layer_includes.py on them as
# a step of the default build and of the `layers` target (`./dev layers`). Called after every tree
# is added. The check reads the include directories of every compile from the build folder's
# compile_commands.json, which CMake writes once every target is known, so a target added anywhere
# later is covered too.
function(ov_layer_include_checks)
  get_property(roots GLOBAL PROPERTY OV_INCLUDE_ROOTS)
  get_property(trees GLOBAL PROPERTY OV_LAYER_TREES)
  set(checks "${CMAKE_BINARY_DIR}/layer-checks.txt")
  string(JOIN "\n" entries ${roots} ${trees} "build|${CMAKE_BINARY_DIR}")
  file(WRITE "${checks}" "# <root|prefix|folder>, <tree|prefix|layer map|libraries above> and <build|folder>, "
                         "written by CMake\n${entries}\n")
  if(NOT OV_LAYER_CHECK)
    return()
  endif()
  add_custom_target(layer-includes ALL
    COMMAND "${Python3_EXECUTABLE}" tools/layer_includes.py "${checks}" .
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Checking that no file of the source trees includes a header of a layer it does not stand on"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY OV_LAYER_INCLUDE_CHECKS layer-includes)
endfunction()

# ov_folder_layers(<name> PREFIX <prefix> [ABOVE <prefix>...] LAYERS "<folder>[: <folder>...]"...)
# The layering of a src/ in which each folder is a layer of its own, bottom up: "compute: data ui"
# lets src/compute include the headers of src/data and src/ui and of what those stand on, besides
# its own, and nothing else of the tree. Writes the layer map (layers.txt in the binary folder)
# and adds the include check, which also fails on a folder that no entry names.
function(ov_folder_layers name)
  cmake_parse_arguments(F "" "PREFIX" "ABOVE;LAYERS" ${ARGN})
  file(RELATIVE_PATH here "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(map "# <layer>|<layers it stands on>|<folders>, written from ${here}/CMakeLists.txt\n")
  foreach(entry ${F_LAYERS})
    if(NOT entry MATCHES "^([^:]+)(:(.*))?$")
      message(FATAL_ERROR "${name}: the layer \"${entry}\" is not \"<folder>[: <folder>...]\"")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" folder)
    string(STRIP "${CMAKE_MATCH_3}" below)
    string(APPEND map "${folder}|${below}|${folder}\n")
  endforeach()
  set(map_file "${CMAKE_CURRENT_BINARY_DIR}/layers.txt")
  file(WRITE "${map_file}" "${map}")
  ov_include_check(MAP "${map_file}" PREFIX ${F_PREFIX} ABOVE ${F_ABOVE})
endfunction()
