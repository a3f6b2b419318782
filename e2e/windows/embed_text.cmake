# Turns a text file into a C++ source that returns its bytes, so that a program carries
# the file it was built with. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<header> -DFUNCTION=<ns::name> -P embed_text.cmake
# The generated source defines `std::string_view FUNCTION()`, declared in HEADER.
foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes a line, each as 0xNN (CMake's expressions know no counted repeats).
string(REPEAT "[0-9a-f][0-9a-f]" 16 line_of_hex)
string(REGEX REPLACE "(${line_of_hex})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPLACE "\n" "\n    " bytes "${bytes}")

string(REGEX MATCH "^(.*)::([^:]+)$" qualified "${FUNCTION}")
if(qualified)
  set(namespace "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
else()
  message(FATAL_ERROR "embed_text.cmake: FUNCTION must be namespace::name, not ${FUNCTION}")
endif()
get_filename_component(input_name "${INPUT}" NAME)

set(text "// Generated from ${input_name} at build time; edit that file, not this one.
#include \"${HEADER}\"

namespace ${namespace} {

namespace {

// ${size} bytes and a terminating zero that is not part of the text.
constexpr unsigned char kBytes[] = {
    ${bytes}0x00};

} // namespace

std::string_view ${name}() {
    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1};
}

} // namespace ${namespace}
")
file(WRITE "${OUTPUT}" "${text}")
