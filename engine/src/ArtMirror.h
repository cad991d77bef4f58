#pragma once
// A picture drawn from a style rule carries its label in its pixels; drawn
// through a mirroring transform (a portrait turned to face the other way) the
// label would read backwards. These are the pixels to draw instead: the same
// picture with its label drawn mirrored, so that it reads once turned. Any
// other picture (a PNG, a label-less rule) gives its own pixels. Main thread
// only (the frame's recording); each twin is drawn once per runtime.
#include "engine/Bitmap.h"

namespace engine {

class Texture;

const Bitmap& MirroredLabelPixels(const Texture& tex);

}  // namespace engine
