# Plays one shipped level by itself on a fixed seed under a frame cap: the run
# must end on its own (no cap) and its last line must be the result line of a
# level won or lost.
# HARD plays the hard-level ladder's level of that number.
file(REMOVE_RECURSE "${DIR}")
set(hard "")
if(HARD)
  set(hard --hard)
endif()
execute_process(COMMAND "${EXE}" --headless --level ${LEVEL} ${hard} --seed 5 --now 1767258000 --autoplay --frames ${FRAMES}
                        --data-dir "${DIR}/data" --events "${DIR}/events.jsonl"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "level ${LEVEL}: swapstead --autoplay failed (${rc}): ${out} ${err}")
endif()
if(out MATCHES "hit its cap")
  message(FATAL_ERROR "level ${LEVEL}: the play hit its cap of ${FRAMES} frames: ${out} ${err}")
endif()
string(STRIP "${out}" out)
string(REGEX REPLACE ".*\n" "" last "${out}")
set(ends "win|lose")
if(NOT last MATCHES "^result=(${ends}) level=${LEVEL} score=[0-9]+ stars=[0-3] moves_left=[0-9]+ frames=[0-9]+$")
  message(FATAL_ERROR "level ${LEVEL}: the last line is not a result line with (${ends}): '${last}'")
endif()
message(STATUS "level ${LEVEL}: ${last}")
