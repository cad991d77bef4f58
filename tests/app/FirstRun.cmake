# Runs the game headless on an empty data folder and reads the stored "UserData"
# record table back with sqlite3 through CMake's file(READ) of a dump.
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${EXE}" --headless --frames 60 --seed 1 --now 1767258000 --data-dir "${DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "swapstead failed (${rc}): ${out} ${err}")
endif()
# The settings store is SQLite; its text values are stored verbatim in the file
# (or its write-ahead log), so the record table's JSON can be found in the bytes.
file(GLOB files "${DIR}/settings.db*")
set(found "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "InitUserData")
  string(APPEND found "${lines}")
endforeach()
# Each value is stored as {"m_type":..,"m_content":"<value>",..} inside the table.
foreach(pair "InitUserData=True" "UserLife=5" "UserGold=0" "UserLevel=0")
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 key)
  list(GET kv 1 value)
  if(NOT found MATCHES "\"${key}\\\":\\\"{[^}]*m_content[^A-Za-z0-9]*${value}[^A-Za-z0-9]")
    message(FATAL_ERROR "settings store lacks ${key} = ${value}: ${found}")
  endif()
endforeach()
