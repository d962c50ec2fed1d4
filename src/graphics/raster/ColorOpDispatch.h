#pragma once
// Calls a kernel instance by the value of a colour operation: `call` gets a
// std::integral_constant of the operation for 1 (Alphablend) to 16
// (AddAndOverflow); None and values beyond 16 call nothing.
//
//   DispatchColorOp(op, [&](auto k) { BitBltKernel<k()>(target, r, source, p, c); });

#include "values/MColorOp.h"

#include <type_traits>

template <typename Call>
void DispatchColorOp(MColorOp op, Call&& call) {
  using O = MColorOp;
  switch (op) {
    case O::Alphablend:
      call(std::integral_constant<O, O::Alphablend>{});
      break;
    case O::Modulate:
      call(std::integral_constant<O, O::Modulate>{});
      break;
    case O::Copy:
      call(std::integral_constant<O, O::Copy>{});
      break;
    case O::Overlay:
      call(std::integral_constant<O, O::Overlay>{});
      break;
    case O::Color:
      call(std::integral_constant<O, O::Color>{});
      break;
    case O::Invert:
      call(std::integral_constant<O, O::Invert>{});
      break;
    case O::Add:
      call(std::integral_constant<O, O::Add>{});
      break;
    case O::Subtract:
      call(std::integral_constant<O, O::Subtract>{});
      break;
    case O::Lighten:
      call(std::integral_constant<O, O::Lighten>{});
      break;
    case O::Darken:
      call(std::integral_constant<O, O::Darken>{});
      break;
    case O::Difference:
      call(std::integral_constant<O, O::Difference>{});
      break;
    case O::IncContrast:
      call(std::integral_constant<O, O::IncContrast>{});
      break;
    case O::DecContrast:
      call(std::integral_constant<O, O::DecContrast>{});
      break;
    case O::LightenByContrast:
      call(std::integral_constant<O, O::LightenByContrast>{});
      break;
    case O::DarkenByContrast:
      call(std::integral_constant<O, O::DarkenByContrast>{});
      break;
    case O::AddAndOverflow:
      call(std::integral_constant<O, O::AddAndOverflow>{});
      break;
    default:
      break;
  }
}
