# Runs ov-compute on a definition (the built-in model without DEFINITION) and a file of requests
# (with MODE, e.g. --ask, another kind of line), and compares its answers line by line with the
# expected ones.
set(definition_args)
if(DEFINED DEFINITION)
  set(definition_args --definition "${DEFINITION}")
endif()
execute_process(COMMAND "${OV_COMPUTE}" ${definition_args} ${MODE}
                INPUT_FILE "${REQUESTS}" OUTPUT_VARIABLE answers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ov-compute exited with ${status}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT answers STREQUAL expected)
  message(FATAL_ERROR "answers differ from ${EXPECTED}:\n${answers}")
endif()
