#pragma once
// How a drawing primitive combines what it draws with the target. The
// processing side names it too (the envelope preview's drawing
// interface), so it sits below both wings.

#include "foundation/MEnumNameHash.h"

#include <cstdint>

// An empty text gives Alphablend; an unknown name throws "Invalid MColorOp identifier to parse ({0}).".
enum class MColorOp : int32_t {
  None,
  Alphablend,
  Modulate,
  Copy,
  Overlay,
  Color,
  Invert,
  Add,
  Subtract,
  Lighten,
  Darken,
  Difference,
  IncContrast,
  DecContrast,
  LightenByContrast,
  DarkenByContrast,
  AddAndOverflow,
};

template <>
struct MEnumDeclaration<MColorOp> {
  static const MEnumNameHash& Names() noexcept;
};
