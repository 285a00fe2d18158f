// The engine reads each answer with GInputStream's default async read,
// which runs the read below on GLib's worker threads: decoding stays off
// the main loop, and one answer in flight holds one decoder, not its file.
#include "gtk/body_stream.hpp"

#include <exception>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace {

struct WeftBodyStream {
  GInputStream parent;
  std::unique_ptr<weft::Body> body;  // null once closed; lives from init to finalize
};
struct WeftBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(WeftBodyStream, weft_body_stream, G_TYPE_INPUT_STREAM)

WeftBodyStream* of(gpointer p) {
  return G_TYPE_CHECK_INSTANCE_CAST(p, weft_body_stream_get_type(), WeftBodyStream);
}

gssize read_body(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                 GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  weft::Body* body = of(stream)->body.get();
  if (body == nullptr) return 0;
  try {
    auto n = body->read(std::span(static_cast<std::uint8_t*>(buffer), count));
    if (n) return static_cast<gssize>(*n);
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, n.error().message.c_str());
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory ends the process, as everywhere
  } catch (const std::exception& e) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
  }
  return -1;
}

// The decoder's memory goes back when the engine is done, even if the
// stream object lives on.
gboolean close_body(GInputStream* stream, GCancellable*, GError**) {
  of(stream)->body.reset();
  return TRUE;
}

void finalize_body(GObject* object) {
  of(object)->body.~unique_ptr();
  G_OBJECT_CLASS(weft_body_stream_parent_class)->finalize(object);
}

void weft_body_stream_class_init(WeftBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize_body;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_body;
  G_INPUT_STREAM_CLASS(klass)->close_fn = close_body;
}

// GObject hands out raw memory: the member is made and ended by hand.
void weft_body_stream_init(WeftBodyStream* self) {
  new (&self->body) std::unique_ptr<weft::Body>();
}

}  // namespace

namespace weft::gtk {

Ref<GInputStream> body_stream(Body body) {
  auto* stream = of(g_object_new(weft_body_stream_get_type(), nullptr));
  stream->body = std::make_unique<Body>(std::move(body));
  return Ref<GInputStream>::adopt(G_INPUT_STREAM(stream));
}

}  // namespace weft::gtk
