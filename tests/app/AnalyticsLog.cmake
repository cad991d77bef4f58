# A level played with --developer leaves its analytics calls in the data
# folder's log: the attribution events, the partner's events and the Aliyun
# lines, one JSON object a line. Without --developer nothing is written.
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${EXE}" --developer --headless --level 1 --seed 5 --now 1767258000 --autoplay
                        --data-dir "${DIR}/dev"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "swapstead --developer failed (${rc}): ${out} ${err}")
endif()
if(NOT EXISTS "${DIR}/dev/analytics.jsonl")
  message(FATAL_ERROR "no analytics log was written: ${out}")
endif()
file(READ "${DIR}/dev/analytics.jsonl" log)
foreach(want
    "{\"call\":\"trackEvent\",\"args\":[\"ev0101\"]"
    "\"call\":\"ODtrackEvents\",\"args\":[\"levelenter\",\"model:normal|level_id:1|level_target:25|\"]"
    "\"call\":\"ODtrackEvents\",\"args\":[\"levelresult\","
    "\"call\":\"PutLog\",\"args\":[\"aliyun\",\"logtype:levellog|thislevelid:1|levelstate:enter|"
    "\"call\":\"PutLog\",\"args\":[\"aliyun\",\"logtype:levellog|thislevelid:1|levelstate:win|")
  string(FIND "${log}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the analytics log lacks ${want}:\n${log}")
  endif()
endforeach()

execute_process(COMMAND "${EXE}" --headless --level 1 --seed 5 --now 1767258000 --autoplay --data-dir "${DIR}/player"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "swapstead failed (${rc}): ${out} ${err}")
endif()
if(EXISTS "${DIR}/player/analytics.jsonl")
  message(FATAL_ERROR "a player's run wrote the analytics log")
endif()
