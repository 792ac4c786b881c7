# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bytes of INPUT into OUTPUT as the C++ array NAMESPACE::data and
# its length NAMESPACE::size, declared in HEADER.
# Run with -DINPUT=... -DOUTPUT=... -DHEADER=settings/... -DNAMESPACE=vellicor::...
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
get_filename_component(inputName ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated from ${inputName}; do not edit.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace ${NAMESPACE}\n{\n"
    "const unsigned char data[] = {\n${bytes}\n};\n"
    "const int size = ${size};\n"
    "} // namespace ${NAMESPACE}\n")
