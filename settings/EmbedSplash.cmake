# Writes the bytes of INPUT as a C++ array into OUTPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from settings/resources/splash.png; do not edit.\n"
    "#include \"settings/SplashImage.h\"\n\n"
    "namespace vellicor::splashImage\n{\n"
    "const unsigned char data[] = {\n${bytes}\n};\n"
    "const int size = ${size};\n"
    "} // namespace vellicor::splashImage\n")
