#pragma once
// Internal: how the software renderer shows a skeleton, which has no bones or
// meshes here: the attachment pictures of its slots, stacked at its origin,
// and the name of what plays on track 0 as a small label under them.
#include "engine/Painter.h"

#if __has_include("engine/Skeleton.h")
#include "engine/Skeleton.h"
#define SWAPSTEAD_HAS_SKELETON 1
#else
#define SWAPSTEAD_HAS_SKELETON 0
#endif

namespace engine {

#if SWAPSTEAD_HAS_SKELETON
// `unitsPerTexel`: local units one texel of an attachment covers; `labelSize`:
// the label's height in local units.
void DrawSkeletonFigure(Painter& painter, const Affine2& localToTarget, SkeletonBehaviour& skeleton,
                        float unitsPerTexel, float labelSize, float alpha);
#endif

}  // namespace engine
