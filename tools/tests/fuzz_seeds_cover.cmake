# Runs tools/fuzz_seeds.py on the model's data, then feeds every fuzz target of fuzz/ its seeds
# through the target's first step (fuzz-seeds-cover): fails for a target without seeds, or
# whose share of seeds past its first refusal, or of seeds answered otherwise with their first or
# last byte changed, is below the target's floor, and for a symbolic program that does not end
# in its closing steps or leaves a value off the target's stack.
set(out "${WORK_DIR}/fuzz-seeds")
file(REMOVE_RECURSE "${out}")
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/tools/fuzz_seeds.py" "${SOURCE_DIR}/biomedical-science/data" "${out}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz_seeds.py exited with ${status}:\n${errors}")
endif()
file(GLOB sources "${SOURCE_DIR}/fuzz/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no fuzz target in ${SOURCE_DIR}/fuzz")
endif()
set(targets)
foreach(src ${sources})
  get_filename_component(name "${src}" NAME_WE)
  list(APPEND targets "${name}")
endforeach()
execute_process(COMMAND "${COVER}" "${out}" ${targets} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz seeds do not cover their targets (fuzz-seeds-cover exited with ${status})")
endif()
