#pragma once
// Writing the tables out as C++ source (with their perfect-hash lookups), an
// assembler file and one blob of brotli streams.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend.hpp"
#include "weft/error.hpp"

namespace kestrel::embed {

struct CodegenOptions {
  std::string cpp_namespace = "host::generated";
  // What the generated source includes to get the four declarations.
  std::string include = "host/embedded_tables.hpp";
  // The blob's path as the assembler will find it.
  std::string blob_path;
};

struct GeneratedCode {
  std::string tables_cpp;  // the tables and the four functions
  std::string blob_asm;    // pulls the blob in with .incbin
  std::string header;      // the four declarations in cpp_namespace
  std::vector<std::uint8_t> blob;
};

// "a::b" when it is a valid C++ namespace name, else an error.
weft::Result<void> check_namespace(const std::string& cpp_namespace);

// Fails only when a key set has no perfect hash (a repeated key).
weft::Result<GeneratedCode> generate_code(const FrontendTables& tables,
                                          const CodegenOptions& options);

// A C/C++ string literal of any bytes (printable ASCII stays readable).
std::string string_literal(std::string_view bytes);

}  // namespace kestrel::embed
