# Writes the menu schema into a C++ source as one raw string: cmake -DIN=schema.json -DOUT=x.cpp -P embed-schema.cmake
file(READ ${IN} text)
string(FIND "${text}" ")plovik_schema\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "The menu schema contains the raw string's closing mark.")
endif()
file(WRITE ${OUT} "// Generated from menus/schema.json; do not edit.\n#include \"menu.h\"\n\nnamespace menu {\n\nstd::string_view schema_text() {\n    static constexpr std::string_view text = R\"plovik_schema(${text})plovik_schema\";\n    return text;\n}\n\n}  // namespace menu\n")
