# Plays one shipped level by itself on each seed of SEEDS under a frame cap:
# every run must end on its own (no cap), its last line must be the result
# line of a level won or lost, and every settled board must pass the board
# check (no piece out of its cell, no pooled piece in one, no empty cell the
# gravity can still fill).
# HARD plays the hard-level ladder's level of that number. A seed written
# SEED:win or SEED:lose must also end so.
file(REMOVE_RECURSE "${DIR}")
set(hard "")
if(HARD)
  set(hard --hard)
endif()
if(NOT SEEDS)
  set(SEEDS 5)
endif()
string(REPLACE "," ";" SEEDS "${SEEDS}")
foreach(entry IN LISTS SEEDS)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 seed)
  set(want "win|lose")
  list(LENGTH entry parts)
  if(parts GREATER 1)
    list(GET entry 1 want)
  endif()
  execute_process(COMMAND "${EXE}" --headless --level ${LEVEL} ${hard} --seed ${seed} --now 1767258000 --autoplay --frames ${FRAMES}
                          --data-dir "${DIR}/data-${seed}" --events "${DIR}/events-${seed}.jsonl"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(what "level ${LEVEL} ${hard} seed ${seed}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: swapstead --autoplay failed (${rc}): ${out} ${err}")
  endif()
  if(out MATCHES "hit its cap")
    message(FATAL_ERROR "${what}: the play hit its cap of ${FRAMES} frames: ${out} ${err}")
  endif()
  if(err MATCHES "board check")
    message(FATAL_ERROR "${what}: a settled board failed the board check:\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE ".*\n" "" last "${out}")
  if(NOT last MATCHES "^result=(win|lose) level=${LEVEL} score=[0-9]+ stars=[0-3] moves_left=[0-9]+ frames=[0-9]+$")
    message(FATAL_ERROR "${what}: the last line is not a result line with (win|lose): '${last}'")
  endif()
  if(NOT last MATCHES "^result=(${want}) ")
    message(FATAL_ERROR "${what}: the seed table says ${want}, the play ended '${last}'")
  endif()
  message(STATUS "${what}: ${last}")
endforeach()
