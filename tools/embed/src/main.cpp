// kestrel-embed: turns a front end's build output into the host's static
// tables. Run by the build (see embed_frontend() in CMakeLists.txt).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "codegen.hpp"
#include "frontend.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrel::embed;

constexpr std::string_view kUsage =
    "usage: kestrel-embed --input DIR --output DIR [--namespace NS] [--include HEADER]\n"
    "                     [--blob-path PATH] [--header]\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kestrel-embed: %s\n", message.c_str());
  return 1;
}

// Binary mode and truncation make the file hold exactly `bytes`. Closing before the check makes a
// failed flush show in the stream state too.
weft::Result<void> write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return weft::fail(path.string() + ": cannot be written");
  return {};
}

// Parses the arguments, generates the code and writes it out. It returns 0 on success, 1 on a
// reported failure, and 2 on bad usage.
int run(int argc, char** argv) {
  fs::path input, output;
  CodegenOptions options;
  bool header = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Consumes the next argument only when one exists; when it doesn't, `v` stays null and the
    // option falls through to the usage message.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    // --header is the only flag without a value.
    if (arg == "--header") {
      header = true;
      continue;
    }
    if (arg == "--input" && (v = value())) {
      input = v;
    } else if (arg == "--output" && (v = value())) {
      output = v;
    } else if (arg == "--namespace" && (v = value())) {
      options.cpp_namespace = v;
    } else if (arg == "--include" && (v = value())) {
      options.include = v;
    } else if (arg == "--blob-path" && (v = value())) {
      options.blob_path = v;
    } else {
      // Unknown options and options missing their value both end here with exit status 2.
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
  }
  // Both directories are required; the other options have defaults.
  if (input.empty() || output.empty()) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  // The namespace is checked before any input is read, so a bad one fails fast.
  if (auto ok = check_namespace(options.cpp_namespace); !ok) return fail(ok.error().message);
  // By default the blob path is the same file written into the output directory below.
  if (options.blob_path.empty()) options.blob_path = (output / "embedded_blob.bin").string();

  auto tables = build_tables(input);
  if (!tables) return fail(tables.error().message);
  const auto generated = generate_code(*tables, options);
  if (!generated) return fail(generated.error().message);
  const GeneratedCode& code = *generated;

  std::error_code ec;
  // The error-code overload reports failure through `ec` instead of throwing.
  fs::create_directories(output, ec);
  if (ec) return fail(output.string() + ": " + ec.message());
  const std::string_view blob(reinterpret_cast<const char*>(code.blob.data()), code.blob.size());
  // Three files are written on every run, in this order; the first write that fails stops the run.
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string_view>{"embedded_tables.cpp", code.tables_cpp},
        {"embedded_blob.S", code.blob_asm},
        {"embedded_blob.bin", blob}}) {
    if (auto ok = write(output / name, bytes); !ok) return fail(ok.error().message);
  }
  // The header is written only on request and only after the other three.
  if (header) {
    if (auto ok = write(output / "embedded_tables.hpp", code.header); !ok) {
      return fail(ok.error().message);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
