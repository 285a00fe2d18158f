#pragma once
// The engine's view of an answer's body: a stream that decodes as it is read.
#include <gio/gio.h>

#include "handles.hpp"
#include "weft/serving.hpp"

namespace weft::gtk {

// Reads fail with a GError when the file stops decoding part-way, so a
// broken file never passes for a shorter one.
Ref<GInputStream> body_stream(Body body);

}  // namespace weft::gtk
