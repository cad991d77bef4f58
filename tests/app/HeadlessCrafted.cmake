# Crafted levels played headless from a copy of the assets (each written as
# level 1): a last move that meets the goal wins, a lone plane's hit is
# counted before the settled line of its move, and a move of two numbers is a
# double tap (logged as tap2).
cmake_policy(SET CMP0054 NEW)
file(REMOVE_RECURSE "${DIR}")
file(COPY "${ASSETS}/" DESTINATION "${DIR}/assets")

# Writes level 1: ROWS top row first, cells as the level file's obj texts
# ("@" none), a colour goal of COUNT pieces of A, MOVES moves, refills B to E.
function(write_level moves count)
  set(rows ${ARGN})
  list(LENGTH rows h)
  list(GET rows 0 first)
  string(REPLACE " " ";" first "${first}")
  list(LENGTH first w)
  set(floor "")
  set(obj "")
  set(none "")
  foreach(row IN LISTS rows)
    string(REPLACE " " ";" cells "${row}")
    set(f "")
    set(o "")
    set(n "")
    foreach(cell IN LISTS cells)
      list(APPEND f "\"X#0#0\"")
      if(cell MATCHES "#")
        list(APPEND o "\"${cell}\"")
      else()
        list(APPEND o "\"${cell}#1#0\"")
      endif()
      list(APPEND n "\"N\"")
    endforeach()
    list(JOIN f "," f)
    list(JOIN o "," o)
    list(JOIN n "," n)
    list(APPEND floor "[${f}]")
    list(APPEND obj "[${o}]")
    list(APPEND none "[${n}]")
  endforeach()
  list(JOIN floor "," floor)
  list(JOIN obj "," obj)
  list(JOIN none "," none)
  string(REPLACE "\"N\"" "\"N#0\"" portals "${none}")
  file(WRITE "${DIR}/assets/Resources/Data/Level/lv1.json"
       "{\"Objective\":{\"imove\":${moves},\"levelTpye\":[21],\"target\":[{\"CANDY_1\":${count}}]},"
       "\"iDownCollectIndex\":0,\"levelMasteryScore1\":100,\"levelMasteryScore2\":200,\"levelMasteryScore3\":300,"
       "\"gemSpawnChance\":{\"B\":100,\"C\":100,\"D\":100,\"E\":100},"
       "\"board\":{\"visibleSize\":{\"width\":${w},\"height\":${h}},\"floor\":[${floor}],\"top\":[${none}],"
       "\"obj\":[${obj}],\"down\":[${none}],\"chuansong\":[${portals}],\"collect\":[${none}]}}")
  file(REMOVE "${DIR}/assets/Resources/Data/CandyList/lv1.json")
endfunction()

# Plays level 1 with the moves ("auto": by autoplay); sets `last` (the result
# line) and `events`.
function(play name moves)
  set(common --headless --level 1 --seed 3 --now 1767258000 --assets "${DIR}/assets" --data-dir "${DIR}/${name}-data"
             --events "${DIR}/${name}.jsonl")
  if(moves STREQUAL "auto")
    execute_process(COMMAND "${EXE}" ${common} --autoplay RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND "${EXE}" ${common} --moves "${moves}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT rc EQUAL 0 OR out MATCHES "hit its cap")
    message(FATAL_ERROR "${name}: swapstead failed (${rc}): ${out} ${err}")
  endif()
  if(err MATCHES "board check")
    message(FATAL_ERROR "${name}: a settled board failed the board check:\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE ".*\n" "" l "${out}")
  file(READ "${DIR}/${name}.jsonl" text)
  set(last "${l}" PARENT_SCOPE)
  set(events "${text}" PARENT_SCOPE)
endfunction()

# ---- a last move that meets the goal wins ----
write_level(1 3
  "B C D E B"
  "C D E B C"
  "D E B C D"
  "E A C D E"
  "A B A E B")
play(win "0,1,1,1")
if(NOT last MATCHES "^result=win level=1 ")
  message(FATAL_ERROR "the winning last move gave '${last}':\n${events}")
endif()
if(NOT events MATCHES "\"ev\":\"result\",\"win\":true")
  message(FATAL_ERROR "no result event after the winning last move:\n${events}")
endif()

# ---- a lone plane's hit is over before its move's settled line ----
# The plane at 0,0 swapped with the C beside it makes no match and flies to
# the only goal piece, the A in the far corner: the settled line of that move
# already counts it, and the next move comes after.
write_level(5 5
  "B C D E A"
  "C D E B C"
  "D E B C D"
  "E B C D E"
  "B#1#4 C B E B")
play(plane "0,0,0,1;4,0,3,0")
string(REGEX MATCHALL "[^\n]*\"ev\":\"settled\"[^\n]*" settles "${events}")
list(LENGTH settles n)
if(n LESS 2)
  message(FATAL_ERROR "no settled line after the plane's move:\n${events}")
endif()
list(GET settles 1 after)
if(NOT after MATCHES "\"goals\":\\[4\\]")
  message(FATAL_ERROR "the settled line of the plane's move does not count its hit: ${after}\n${events}")
endif()
string(FIND "${events}" "${after}" at)
string(FIND "${events}" "\"from\":[4,0]" second)
if(NOT at LESS second)
  message(FATAL_ERROR "the next move was played before the plane's move settled:\n${events}")
endif()

# ---- a move of two numbers is a double tap ----
write_level(5 5
  "D C E D"
  "S1 S1 S1 C"
  "S1 A#1#1 S1 E"
  "D S1 E C")
play(tap "0,0;1,1")
foreach(want "\"ev\":\"tap2\",\"cell\":\\[0,0\\],\"result\":\"ignored\""
             "\"ev\":\"tap2\",\"cell\":\\[1,1\\],\"result\":\"accepted\""
             "\"ev\":\"fire\",\"skill\":\"SkillH\",\"cell\":\\[1,1\\]")
  if(NOT events MATCHES "${want}")
    message(FATAL_ERROR "the double taps lack ${want}:\n${events}")
  endif()
endforeach()
if(NOT last MATCHES "moves_left=4 ")
  message(FATAL_ERROR "the accepted double tap did not spend one move: '${last}'")
endif()

# ---- autoplay plays for the goal, not for the bigger match ----
# The four Bs of row 3 make a rocket and score more, but take no A; the one
# move left must take the three As of the bottom row to win.
write_level(1 3
  "D E B C D"
  "B B C B E"
  "E C D E C"
  "C A E D E"
  "A D A E D")
play(goal auto)
string(REGEX MATCH "\"ev\":\"swap\"[^\n]*" first "${events}")
if(NOT first MATCHES "\\[1,1\\].*\\[0,1\\]|\\[0,1\\].*\\[1,1\\]")
  message(FATAL_ERROR "autoplay's first swap is not the goal's match: ${first}\n${events}")
endif()
if(NOT last MATCHES "^result=win level=1 ")
  message(FATAL_ERROR "autoplay playing for the goal did not win: '${last}':\n${events}")
endif()
