// Number texts must not follow the process locale: stored files and value
// texts use '.' whatever LC_NUMERIC says.

#include "foundation/MString.h"
#include "foundation/MStringFormatter.h"
#include "support/CommaLocale.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

namespace {

using CommaLocale = vellisant::test::CommaLocale;

TEST_F(CommaLocale, NumberTextsKeepTheDecimalPoint) {
  EXPECT_EQ(DoubleToString(1.5, 2), "1.50");
  EXPECT_EQ(DoubleToString(1234.5, 12), "1234.5");
  EXPECT_EQ(MString::FromFormat("%.3f|%g", 0.25, 1e-5), "0.250|1e-05");
  EXPECT_DOUBLE_EQ(MString::ToDouble("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(MString::ToDouble(MString(u"-0.75e2")), -75.0);
  EXPECT_DOUBLE_EQ(MString::ToDouble("2,5"), 2.0);
  EXPECT_EQ(MStringFormatter::Create("{0.1}").AddArgument(1.26).GetResult(), "1.3");
}

}  // namespace
