# Writes the Debian copyright file: the template with the program's licence
# agreement, taken from the text the agreement screen shows, as the body of
# its License paragraph (each line indented by one space, empty lines as " .").
# Run with -DAGREEMENT_SOURCE=... -DTEMPLATE=... -DOUTPUT=... -DMAINTAINER=...

file (READ "${AGREEMENT_SOURCE}" source)

set (opening "u8R\"(")
string (FIND "${source}" "${opening}" start)
string (FIND "${source}" ")\";" end REVERSE)

if (start LESS 0 OR end LESS start)
    message (FATAL_ERROR "No agreement text found in ${AGREEMENT_SOURCE}")
endif()

string (LENGTH "${opening}" openingLength)
math (EXPR start "${start} + ${openingLength}")
math (EXPR length "${end} - ${start}")
string (SUBSTRING "${source}" ${start} ${length} text)

string (STRIP "${text}" text)
string (REPLACE "\n" "\n " text " ${text}")
string (REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
string (REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")

set (VELLICOR_AGREEMENT_TEXT "${text}")
set (VELLICOR_PACKAGE_MAINTAINER "${MAINTAINER}")
configure_file ("${TEMPLATE}" "${OUTPUT}" @ONLY)
