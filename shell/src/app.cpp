/*
 * A Builder starts with a setup hook that succeeds and does nothing; setup() replaces it and
 * returns the builder for chaining.
 */
#include "weft/app.hpp"

namespace weft {

Builder::Builder() : setup_([](App&) -> Result<void> { return {}; }) {}

Builder& Builder::setup(SetupHook hook) & {
  setup_ = std::move(hook);
  return *this;
}

Builder&& Builder::setup(SetupHook hook) && {
  setup_ = std::move(hook);
  return std::move(*this);
}

}  // namespace weft
