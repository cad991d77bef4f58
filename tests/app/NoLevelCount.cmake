# A build whose assets lack the level count ("maxLevel.txt") does not start:
# the run stops at once with exit code 1 and says why.
file(REMOVE_RECURSE "${DIR}")
file(COPY "${ASSETS}/" DESTINATION "${DIR}/assets")
file(REMOVE "${DIR}/assets/StreamingAssets/maxLevel.txt")
execute_process(COMMAND "${EXE}" --headless --frames 30 --assets "${DIR}/assets" --data-dir "${DIR}/data"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got ${rc}: ${out} ${err}")
endif()
if(NOT err MATCHES "cannot start.*maxLevel.txt")
  message(FATAL_ERROR "the reason is not given: ${err}")
endif()
