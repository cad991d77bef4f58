# A player's store with values the game cannot read (an empty level and an
# empty first-run flag, in a legacy record file) still starts: the run ends
# normally and the table's text is kept aside in the settings store.
file(REMOVE_RECURSE "${DIR}")
file(WRITE "${DIR}/Record/UserData.json"
     [=[{"InitUserData":"{\"m_type\":1,\"m_content\":\"\",\"m_enumType\":\"\"}","UserLevel":"{\"m_type\":2,\"m_content\":\"\",\"m_enumType\":\"\"}","UserGold":"{\"m_type\":2,\"m_content\":\"40\",\"m_enumType\":\"\"}"}]=])
execute_process(COMMAND "${EXE}" --headless --frames 30 --seed 1 --now 1767258000 --data-dir "${DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "swapstead did not start on a store with unreadable values (${rc}): ${out} ${err}")
endif()
file(GLOB files "${DIR}/settings.db*")
set(found "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "UserData\\.broken")
  string(APPEND found "${lines}")
endforeach()
if(NOT found MATCHES "UserData\\.broken")
  message(FATAL_ERROR "the unreadable table's text was not kept aside: ${found}")
endif()
