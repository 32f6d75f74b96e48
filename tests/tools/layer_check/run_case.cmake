# Configures the fixture tree for one case, builds its layer check and
# compares the outcome with the expected one: "pass", or a line the failing
# check must print. A passing tree must also not re-run the check when
# nothing changed.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
          -DFIXTURE_CASE=${CASE} -DLAYER_CHECK=${LAYER_CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the fixture failed:\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target softdesk_layer_check
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(EXPECTED STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed on a tree that keeps its layers")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target softdesk_layer_check
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "Checking the includes")
    message(FATAL_ERROR "the check ran again with nothing changed:\n${output}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "the check passed; expected it to fail with:\n${EXPECTED}")
  endif()
  if(NOT output MATCHES "${EXPECTED}")
    message(FATAL_ERROR "the check failed without the expected line:\n${EXPECTED}")
  endif()
endif()
