#pragma once
// Owning handles for GLib values, so that no reference is freed by hand.
//   Owned<gchar>, Owned<GError>, Owned<GBytes>, Owned<GUri>, Owned<GChecksum>: sole owners.
//   Ref<T>: a counted reference to a GObject (JSC values and WebKit objects included).
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

#include "weft/error.hpp"

namespace weft {

namespace detail {
template <typename T>
struct Free;
template <>
struct Free<gchar> {
  void operator()(gchar* p) const { g_free(p); }
};
template <>
struct Free<GError> {
  void operator()(GError* p) const { g_error_free(p); }
};
template <>
struct Free<GBytes> {
  void operator()(GBytes* p) const { g_bytes_unref(p); }
};
template <>
struct Free<GUri> {
  void operator()(GUri* p) const { g_uri_unref(p); }
};
template <>
struct Free<GChecksum> {
  void operator()(GChecksum* p) const { g_checksum_free(p); }
};
}  // namespace detail

// Sole owner of one GLib value that has a single free function.
template <typename T>
using Owned = std::unique_ptr<T, detail::Free<T>>;

// Takes a value returned with ownership ("transfer full").
template <typename T>
Owned<T> own(T* p) {
  return Owned<T>(p);
}

// A counted reference to a GObject. Copying adds a reference; the last one drops it.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes a reference the caller already owns ("transfer full").
  static Ref adopt(T* p) { return Ref(p); }
  // Adds a reference of its own ("transfer none"); a floating reference is sunk.
  static Ref retain(T* p) { return Ref(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr); }

  Ref(const Ref& other) : p_(other.p_ ? static_cast<T*>(g_object_ref(other.p_)) : nullptr) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_) g_object_unref(p_);
  }

  [[nodiscard]] T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives the reference away ("transfer full" to a callee).
  [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }

 private:
  explicit Ref(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// Collects a GError that a call may set: `ErrorOut e; f(..., e.out()); if (e) ...`.
class ErrorOut {
 public:
  GError** out() noexcept { return reset(), &raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }
  [[nodiscard]] const GError* get() const noexcept { return raw_; }
  ErrorOut() = default;
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  ~ErrorOut() { reset(); }

 private:
  void reset() noexcept {
    if (raw_) g_error_free(std::exchange(raw_, nullptr));
  }
  GError* raw_ = nullptr;
};

// The shell's error for a GLib one; `context` goes in front of the message.
inline Error from(const GError* error, std::string context = {}) {
  std::string message = std::move(context);
  if (!message.empty()) message += ": ";
  message += error && error->message ? error->message : "unknown error";
  return Error{std::move(message)};
}
inline Error from(const ErrorOut& error, std::string context = {}) {
  return from(error.get(), std::move(context));
}

}  // namespace weft
