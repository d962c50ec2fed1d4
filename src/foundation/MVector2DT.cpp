#include "foundation/MVector2DT.h"

#include "foundation/MStringFormatter.h"
#include "foundation/MStringScanner.h"

template <>
MString MVector2DT<int32_t>::ToString() const {
  return MStringFormatter::Create("{0.6},{1.6}").AddArgument(int64_t(x)).AddArgument(int64_t(y)).GetResult();
}

template <>
MVector2DT<int32_t> MVector2DT<int32_t>::FromString(const MString& text, bool& complete) {
  MVector2DT<int32_t> result;
  // A read that finds no number ends the reading and lowers the captured
  // count, so two captures after both reads means two numbers.
  MStringScanner comma("{0},{1}", text);
  comma.ReadInt(result.x).ReadInt(result.y);
  complete = comma.GetCapturedCount() == 2;
  if (!complete) {
    // Writes only what it reads: a number of the first pass that this one
    // does not reach stays.
    MStringScanner semicolon("{0};{1}", text);
    semicolon.ReadInt(result.x).ReadInt(result.y);
    complete = semicolon.GetCapturedCount() == 2;
  }
  return result;
}

template <>
MVector2DT<int32_t> MVector2DT<int32_t>::FromString(const MString& text) {
  bool complete = false;
  return FromString(text, complete);
}

template <>
MVector2DT<double> MVector2DT<double>::FromString(const MString& text, bool& complete) {
  // As the integer pair; a number reads as C's atof reads it.
  MVector2DT<double> result;
  MStringScanner comma("{0},{1}", text);
  comma.ReadDouble(result.x).ReadDouble(result.y);
  complete = comma.GetCapturedCount() == 2;
  if (!complete) {
    MStringScanner semicolon("{0};{1}", text);
    semicolon.ReadDouble(result.x).ReadDouble(result.y);
    complete = semicolon.GetCapturedCount() == 2;
  }
  return result;
}

template <>
MVector2DT<double> MVector2DT<double>::FromString(const MString& text) {
  bool complete = false;
  return FromString(text, complete);
}
