# Writes a C++ source that registers the bytes of INPUT as the resource NAME.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}\n"
  "#include \"ui/support/embedded_resources.hpp\"\n"
  "namespace {\n"
  "constexpr char data[] = {${bytes} '\\0'};\n"
  "const ui::EmbeddedResource resource(\"${NAME}\", std::string_view(data, ${size}));\n"
  "} // namespace\n")
