# Renders the manual page as plain text with CR LF line ends, for readers on
# Windows: no overstrikes, no escape sequences, no hyphenation and no
# justification (which Notepad shows as broken words and gaps), and the
# examples in their cmd forms.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 -dAD=l -rWIN=1 ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}: ${err}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
