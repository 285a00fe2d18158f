#include "codegen.hpp"

#include <cstdio>

#include "perfect_hash.hpp"

namespace kestrel::embed {

namespace {

// A C name for the namespace: each part prefixed with its length, so no
// two namespaces share one ("a::b_c" -> "1a3b_c").
std::string mangle(const std::string& cpp_namespace) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cpp_namespace.find("::", start);
    const std::string part = cpp_namespace.substr(start, end - start);
    out += std::to_string(part.size()) + part;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

const char* kind_name(InlineKind kind) {
  return kind == InlineKind::script ? "weft::HashKind::script" : "weft::HashKind::style";
}

// `name`: a span of `type` over the given initializers, one per line (a
// trailing comment each when given); an empty span when there are none,
// since C++ has no arrays of zero elements.
std::string span_table(const std::string& type, const std::string& name,
                       const std::vector<std::string>& items,
                       const std::vector<std::string>& comments = {}) {
  const std::string span = "constexpr std::span<const " + type + "> " + name;
  if (items.empty()) return span + ";\n\n";
  std::string out = "constexpr " + type + " " + name + "Items[] = {\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += "    " + items[i] + ",";
    if (i < comments.size()) out += "  // " + comments[i];
    out += "\n";
  }
  return out + "};\n" + span + "(" + name + "Items);\n\n";
}

// Numbers, many to a line: the hash tables run to one entry per key.
std::string number_table(const std::string& name, const std::vector<std::uint32_t>& values) {
  const std::string span = "constexpr std::span<const std::uint32_t> " + name;
  if (values.empty()) return span + ";\n";
  std::string out = "constexpr std::uint32_t " + name + "Items[] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += (i % 12 == 0 ? "\n    " : " ") + std::to_string(values[i]) + "u,";
  }
  return out + "\n};\n" + span + "(" + name + "Items);\n";
}

// The perfect hash of `keys` as `name`, a kestrel::embed::PerfectHash.
weft::Result<std::string> hash_table(const std::string& name,
                                     const std::vector<std::string_view>& keys) {
  auto hash = build_perfect_hash(keys);
  if (!hash) return std::unexpected(hash.error());
  return number_table(name + "Displacements", hash->displacements) +
         number_table(name + "Slots", hash->slots) + "constexpr kestrel::embed::PerfectHash " +
         name + "{" + std::to_string(hash->seed) + "u, " + name + "Displacements, " + name +
         "Slots};\n\n";
}

std::string declarations(const std::string& cpp_namespace) {
  return "namespace " + cpp_namespace +
         " {\n"
         "\n"
         "// Every file, in ascending byte order of its key.\n"
         "std::span<const weft::FileEntry> files() noexcept;\n"
         "// Exact lookup; constant time, no allocation. nullptr when absent.\n"
         "const weft::FileEntry* find_file(std::string_view key) noexcept;\n"
         "\n"
         "// One script hash per \".js\" file, ordered by key without regard to case.\n"
         "std::span<const weft::HashSource> script_hashes() noexcept;\n"
         "\n"
         "// Inline script/style hashes of each HTML document. nullptr when the key\n"
         "// is not an HTML document of the table; an empty span when it holds none.\n"
         "const std::span<const weft::HashSource>* find_page_hashes(std::string_view key) "
         "noexcept;\n"
         "\n"
         "}  // namespace " +
         cpp_namespace + "\n";
}

}  // namespace

weft::Result<void> check_namespace(const std::string& cpp_namespace) {
  const auto bad = [&] { return weft::fail(cpp_namespace + ": not a C++ namespace name"); };
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cpp_namespace.find("::", start);
    const std::string part = cpp_namespace.substr(start, end - start);
    if (part.empty()) return bad();
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return bad();
    }
    if (end == std::string::npos) return {};
    start = end + 2;
  }
}

std::string string_literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // '?' is escaped so that no "??x" trigraph can form.
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", u);
      out += escaped;
    }
  }
  out += '"';
  return out;
}

weft::Result<GeneratedCode> generate_code(const FrontendTables& tables,
                                          const CodegenOptions& options) {
  GeneratedCode code;
  const std::string blob = "kestrel_embed_" + mangle(options.cpp_namespace) + "_blob";

  std::vector<std::string> files, scripts, script_comments, pages, page_comments, page_key_literals;
  std::vector<std::string_view> file_keys, page_keys;
  for (const auto& f : tables.files) {
    files.push_back("{{" + string_literal(f.key) + ", " + std::to_string(f.key.size()) + "}, {" +
                    blob + " + " + std::to_string(code.blob.size()) + ", " +
                    std::to_string(f.stream.size()) + "}}");
    file_keys.push_back(f.key);
    code.blob.insert(code.blob.end(), f.stream.begin(), f.stream.end());
  }
  for (const auto& h : tables.scripts) {
    scripts.push_back("{weft::HashKind::script, " + string_literal(h.source) + "}");
    script_comments.push_back(string_literal(h.key));
  }

  std::string s = "// Generated by kestrel-embed; do not edit.\n";
  s += "#include \"" + options.include + "\"\n\n";
  s += "#include <cstddef>\n#include <cstdint>\n#include <span>\n#include <string_view>\n\n";
  s += "#include \"kestrel/perfect_hash_lookup.hpp\"\n\n";
  s += "// Every brotli stream, end to end (see the .S file beside this one).\n";
  s +=
      "extern \"C\" const std::uint8_t " + blob + "[" + std::to_string(code.blob.size()) + "];\n\n";
  s += "namespace " + options.cpp_namespace + " {\n\nnamespace {\n\n";
  s += span_table("weft::FileEntry", "kFiles", files);
  s += span_table("weft::HashSource", "kScriptHashes", scripts, script_comments);
  for (std::size_t i = 0; i < tables.pages.size(); ++i) {
    const auto& page = tables.pages[i];
    std::vector<std::string> hashes;
    for (const auto& h : page.hashes) {
      hashes.push_back("{" + std::string(kind_name(h.kind)) + ", " + string_literal(h.source) +
                       "}");
    }
    const std::string name = "kPage" + std::to_string(i);
    s += "// " + string_literal(page.key) + "\n" + span_table("weft::HashSource", name, hashes);
    pages.push_back(name);
    page_comments.push_back(string_literal(page.key));
    page_key_literals.push_back("{" + string_literal(page.key) + ", " +
                                std::to_string(page.key.size()) + "}");
    page_keys.push_back(page.key);
  }
  s += span_table("std::span<const weft::HashSource>", "kPages", pages, page_comments);
  s += span_table("std::string_view", "kPageKeys", page_key_literals);

  // Each slot names the one entry of kFiles / kPageKeys that is compared.
  auto file_hash = hash_table("kFileHash", file_keys);
  if (!file_hash) return std::unexpected(file_hash.error());
  auto page_hash = hash_table("kPageHash", page_keys);
  if (!page_hash) return std::unexpected(page_hash.error());
  s += *file_hash + *page_hash;
  s += "}  // namespace\n\n";

  s += "std::span<const weft::FileEntry> files() noexcept { return kFiles; }\n\n";
  s += "const weft::FileEntry* find_file(std::string_view key) noexcept {\n";
  s += "  const std::size_t i = kFileHash.find(key, [](std::size_t at) { return kFiles[at].key; "
       "});\n";
  s += "  return i != kestrel::embed::PerfectHash::npos ? &kFiles[i] : nullptr;\n}\n\n";
  s += "std::span<const weft::HashSource> script_hashes() noexcept { return kScriptHashes; }\n\n";
  s += "const std::span<const weft::HashSource>* find_page_hashes(std::string_view key) noexcept "
       "{\n";
  s += "  const std::size_t i = kPageHash.find(key, [](std::size_t at) { return kPageKeys[at]; "
       "});\n";
  s += "  return i != kestrel::embed::PerfectHash::npos ? &kPages[i] : nullptr;\n}\n\n";
  s += "}  // namespace " + options.cpp_namespace + "\n";
  code.tables_cpp = std::move(s);

  std::string path_literal;
  for (const char c : options.blob_path) {
    if (c == '"' || c == '\\') path_literal += '\\';
    path_literal += c;
  }
  // "%progbits" and "%object": the spelling assemblers of every ELF target take.
  std::string assembly = R"(/* Generated by kestrel-embed; do not edit. */
  .section .rodata.SYMBOL,"a",%progbits
  .globl SYMBOL
  .hidden SYMBOL
  .type SYMBOL, %object
  .balign 16
SYMBOL:
  .incbin "PATH"
  .size SYMBOL, . - SYMBOL
  .section .note.GNU-stack,"",%progbits
)";
  for (std::size_t at = assembly.find("SYMBOL"); at != std::string::npos;
       at = assembly.find("SYMBOL", at + blob.size())) {
    assembly.replace(at, 6, blob);
  }
  assembly.replace(assembly.find("PATH"), 4, path_literal);
  code.blob_asm = std::move(assembly);

  code.header =
      "#pragma once\n"
      "// Generated by kestrel-embed; do not edit. The tables of one embedded\n"
      "// front end (see host/embedded_tables.hpp).\n"
      "#include <cstddef>\n#include <span>\n#include <string_view>\n\n"
      "#include \"weft/embedded.hpp\"\n\n" +
      declarations(options.cpp_namespace);
  return code;
}

}  // namespace kestrel::embed
