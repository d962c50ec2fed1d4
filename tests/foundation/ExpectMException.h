#pragma once
// Checks that a statement throws the framework's exception with a given
// message, an empty first text and code 0.

#include "foundation/MException.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

#define EXPECT_MEXCEPTION(statement, text)                             \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "no MException from " #statement;               \
    } catch (const MException& caught) {                               \
      EXPECT_EQ(vellisant::test::ToUtf8(caught.GetMessage()), (text)); \
      EXPECT_TRUE(caught.GetFirstText().IsEmpty());                    \
      EXPECT_EQ(caught.GetCode(), 0);                                  \
    }                                                                  \
  } while (0)
