/*
 * Builds the front end's tables from a directory: walk_frontend lists the sources, a small thread
 * pool runs process on each, and build_tables gathers the results in the listed order. process
 * reads one file, runs .html through process_html and keeps its inline hashes, hashes .js files,
 * and brotli-compresses whatever is stored. Each Processed holds either an error or a stored file
 * with its optional hashes, so gathering needs no locking.
 */
#include "frontend.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "brotli.hpp"
#include "hashes.hpp"
#include "walk.hpp"

namespace kestrel::embed {

namespace {

struct Processed {
  std::optional<weft::Error> error;
  StoredFile file;
  std::optional<std::string> script_hash;
  std::optional<std::vector<InlineHash>> page_hashes;
};

Processed process(const SourceFile& source) {
  Processed out;
  out.file.key = source.key;
  auto bytes = read_file(source.path);
  if (!bytes) {
    out.error = bytes.error();
    return out;
  }
  std::string stored;
  if (source.key.ends_with(".html")) {
    auto page = process_html(*bytes);
    if (!page) {
      out.error = weft::Error{source.path.string() + ": " + page.error().message};
      return out;
    }
    stored = std::move(page->html);
    out.page_hashes = std::move(page->hashes);
  } else {
    if (source.key.ends_with(".js")) out.script_hash = script_file_hash(*bytes);
    stored = std::move(*bytes);
  }
  auto stream = brotli_compress(stored);
  if (!stream) {
    out.error = weft::Error{source.path.string() + ": " + stream.error().message};
    return out;
  }
  out.file.stream = std::move(*stream);
  return out;
}

}  // namespace

weft::Result<FrontendTables> build_tables(const std::filesystem::path& dir) {
  auto sources = walk_frontend(dir);
  if (!sources) return weft::fail(sources.error().message);

  // Files are independent; each result lands in its own slot, so the
  // output does not depend on the scheduling.
  std::vector<Processed> results(sources->size());
  // Each fetch-and-increment hands out one index, so every source is processed exactly once
  // however the threads interleave.
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (std::size_t i = next++; i < results.size(); i = next++)
      results[i] = process((*sources)[i]);
  };
  const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16);
  {
    std::vector<std::jthread> pool;
    // The calling thread is itself a worker, so at most threads - 1 extra threads start, and none
    // for a single file; the jthreads join when the block closes, before results are read.
    for (unsigned t = 1; t < threads && t < results.size(); ++t) pool.emplace_back(worker);
    worker();
  }

  FrontendTables tables;
  for (auto& r : results) {
    // Every file has been processed by now, and the first failure in walk order is returned, not
    // the first to happen in time.
    if (r.error) return std::unexpected(*r.error);
    if (r.script_hash) tables.scripts.push_back({r.file.key, std::move(*r.script_hash)});
    if (r.page_hashes) tables.pages.push_back({r.file.key, std::move(*r.page_hashes)});
    tables.files.push_back(std::move(r.file));
  }
  std::sort(tables.scripts.begin(), tables.scripts.end(),
            [](const ScriptHash& a, const ScriptHash& b) {
              return key_less_ignoring_case(a.key, b.key);
            });
  return tables;
}

}  // namespace kestrel::embed
