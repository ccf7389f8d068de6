# Runs the program on the bundled example, as the README shows it, and holds
# the README's session block (byte for byte) and the manual page's EXAMPLES
# session (as groff renders it for a terminal, trailing blanks aside) to
# what the program wrote. The typed line is the only line in either that the
# program does not write.
#   cmake -DPROGRAM=... -DSOURCE=... -DWORK=... [-DGROFF=...] -P this
set(typed "FORMS.TXT")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/run)
file(COPY ${SOURCE}/examples/FORMS.TXT DESTINATION ${WORK}/run)
file(WRITE ${WORK}/typed "${typed}\n")
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${WORK}/run INPUT_FILE ${WORK}/typed
                OUTPUT_VARIABLE transcript RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program ended with ${status}:\n${transcript}")
endif()

# CR LF shown as line ends, and the typed line after the question, where the
# user types it.
string(REPLACE "\r\n" "\n" session "${transcript}")
string(REPLACE "(FORMAT 8 LETTRES.TXT) : \n" "(FORMAT 8 LETTRES.TXT) : \n${typed}\n" session
       "${session}")
if(session MATCHES "\r")
  message(FATAL_ERROR "the transcript holds a CR that does not end a line:\n${transcript}")
endif()

file(READ ${SOURCE}/README.md readme)
string(FIND "${readme}" "## A session\n\n```\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no session block under '## A session'")
endif()
string(LENGTH "## A session\n\n```\n" heading)
math(EXPR start "${start} + ${heading}")
string(SUBSTRING "${readme}" ${start} -1 block)
string(FIND "${block}" "```\n" end)
string(SUBSTRING "${block}" 0 ${end} block)
if(NOT block STREQUAL session)
  message(NOTICE "README.md:\n${block}--\nthe program:\n${session}--")
  message(FATAL_ERROR "README.md's session is not the program's")
endif()

if(NOT GROFF)
  message(STATUS "no groff: the manual page's session is not checked")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${SOURCE}/fdfcut.1
                OUTPUT_VARIABLE page RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render the manual page")
endif()
# The session runs from the line after "$ fdfcut" to the line before "$ ls".
string(REGEX MATCH "\n( *)\\$ fdfcut\n(.*)" found "${page}")
if(NOT found)
  message(FATAL_ERROR "the manual page's EXAMPLES have no '$ fdfcut' line")
endif()
set(indent "${CMAKE_MATCH_1}")
string(FIND "${CMAKE_MATCH_2}" "\n${indent}$ ls\n" end)
string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${end} shown)
string(APPEND shown "\n")

# Line by line, without the page's indent and trailing blanks on either side.
function(normalised text indent out)
  string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
  # CMake's ^ matches again after each replacement: anchor on line ends.
  if(NOT indent STREQUAL "")
    string(REGEX REPLACE "\n${indent}" "\n" text "\n${text}")
    string(SUBSTRING "${text}" 1 -1 text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
normalised("${shown}" "${indent}" shown)
normalised("${session}" "" expected)
if(NOT shown STREQUAL expected)
  message(NOTICE "fdfcut.1, as groff shows it:\n${shown}--\nthe program:\n${expected}--")
  message(FATAL_ERROR "the manual page's session is not the program's")
endif()
