# Writes OUTPUT, a C++ file holding the bytes of each of FILES (paths relative to ROOT, split by |) for
# EmbeddedAssets.h. Run at build time by content/CMakeLists.txt whenever one of the files changes.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" FILES "${FILES}")
# CMake's expressions know no {16}: sixteen bytes spelled out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen)
set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${ROOT}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line, each as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${sixteen})" "\\1\n" bytes "${bytes}")
  string(APPEND body "// ${name}\nconst unsigned char kFile${index}[] = {\n${bytes}0x00};\n\n")
  string(APPEND table "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}"
  "// Made by cmake/EmbedAssets.cmake from the files of assets/; do not edit.\n"
  "#include \"content/EmbeddedAssets.h\"\n\nnamespace rb {\n\nnamespace {\n\n${body}"
  "const EmbeddedAssets::File kFiles[] = {\n${table}};\n\n}  // namespace\n\n"
  "std::span<const EmbeddedAssets::File> EmbeddedAssets::All() { return kFiles; }\n\n}  // namespace rb\n")
