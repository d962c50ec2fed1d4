#include "foundation/MException.h"
#include "foundation/MObject.h"
#include "platform/system_error.h"
#include "support/MStringPrinting.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* gReports = nullptr;
void CollectReport(const MString& text) { gReports->push_back(vellisant::test::ToUtf8(text)); }

class ReportCollector : public ::testing::Test {
 protected:
  void SetUp() override {
    gReports = &reports_;
    previous_ = SetSystemExceptionSink(&CollectReport);
  }
  void TearDown() override {
    SetSystemExceptionSink(previous_);
    gReports = nullptr;
  }
  std::vector<std::string> reports_;
  MSystemExceptionSink previous_ = nullptr;
};

TEST(MObject, DeletesThroughTheRoot) {
  static int destroyed = 0;
  struct Owned : MObject {
    ~Owned() override { ++destroyed; }
  };
  std::unique_ptr<MObject> object(new Owned);
  object.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(MException, CarriesFirstTextMessageAndCode) {
  MException plain(MString("Index out of range."));
  EXPECT_TRUE(plain.GetFirstText().IsEmpty());
  EXPECT_EQ(plain.GetMessage(), "Index out of range.");
  EXPECT_EQ(plain.GetCode(), MException::CodeGeneral);
  MException full("first", "message", MException::CodeFileOpen);
  EXPECT_EQ(full.GetFirstText(), "first");
  EXPECT_EQ(full.GetCode(), 257);
}

TEST(MException, CodeTableHasTheSystemsValues) {
  EXPECT_EQ(MException::CodeGeneral, 0);
  EXPECT_EQ(MException::CodeNotImplemented, 1);
  EXPECT_EQ(MException::CodeInvalidSeekOrigin, 2);
  EXPECT_EQ(MException::CodeDataReadWrite, 256);
  EXPECT_EQ(MException::CodeFileOpen, 257);
  EXPECT_EQ(MException::CodeStreamNotSetUp, 258);
  EXPECT_EQ(MException::CodeNetworkTransport, 512);
  EXPECT_EQ(MException::CodeWebReply, 513);
  EXPECT_EQ(MException::CodeDrawingContext, 768);
}

TEST(MException, CopiesShareTheMessageBlock) {
  MString message(u"Could not acquire mutex.");
  {
    MException original(message);
    EXPECT_EQ(message.GetRefCount(), 2);
    {
      MException copy(original);
      EXPECT_EQ(message.GetRefCount(), 3);
      EXPECT_EQ(copy.GetMessage().GetText(), message.GetText());
    }
    EXPECT_EQ(message.GetRefCount(), 2);
  }
  EXPECT_EQ(message.GetRefCount(), 1);
}

TEST(MException, IsThrownByValueAndCaughtByReference) {
  try {
    throw MException(MString("Not enough data in the queue."), MException::CodeDataReadWrite);
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), "Not enough data in the queue.");
    EXPECT_EQ(e.GetCode(), 256);
  }
}

using CallGuardedTest = ReportCollector;

TEST_F(CallGuardedTest, AnswersTheBodysResultWhenNothingIsThrown) {
  EXPECT_EQ(CallGuarded("MHost::entry", 0, [] { return 42; }), 42);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(CallGuardedTest, DropsAnMExceptionAndAnswersNeutrally) {
  int result = CallGuarded("MAudioPluginVST3Adapter::process", -1,
                           []() -> int { throw MException(MString("Could not acquire mutex.")); });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(CallGuardedTest, ReportsAnyOtherExceptionWithTheEntrysName) {
  bool result =
      CallGuarded("MAudioPluginVST3Adapter::process", false, []() -> bool { throw std::runtime_error("boom"); });
  EXPECT_FALSE(result);
  bool ran = false;
  CallGuarded("MThreadProc", [&ran] {
    ran = true;
    throw 7;
  });
  EXPECT_TRUE(ran);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0], "SYSTEM EXCEPTION! MAudioPluginVST3Adapter::process");
  EXPECT_EQ(reports_[1], "SYSTEM EXCEPTION! MThreadProc");
}

TEST(ReportSystemException, WithoutASinkTheReportIsDropped) {
  std::vector<std::string> reports;
  gReports = &reports;
  const MSystemExceptionSink previous = SetSystemExceptionSink(&CollectReport);
  EXPECT_EQ(SetSystemExceptionSink(nullptr), &CollectReport) << "the sink in force is handed back";
  ReportSystemException(MString("dropped"));
  ReportUnexpectedException(MString("X::Y"));
  EXPECT_EQ(SetSystemExceptionSink(&CollectReport), nullptr);
  EXPECT_TRUE(reports.empty()) << "nothing is kept for a sink set later";
  ReportSystemException(MString("delivered"));
  SetSystemExceptionSink(previous);
  gReports = nullptr;
  EXPECT_EQ(reports, (std::vector<std::string>{"delivered"}));
}

TEST(GetLastErrorText, GivesTheSystemsTextOrTheFallback) {
  vellisant::platform::set_last_error_code(ENOENT);
  EXPECT_EQ(GetLastErrorText(), "No such file or directory");
  EXPECT_EQ(FormatSystemErrorText(EACCES), "Permission denied");
  EXPECT_EQ(FormatSystemErrorText(987654), "No error description available.");
  vellisant::platform::set_last_error_code(987654);
  EXPECT_EQ(GetLastErrorText(), "No error description available.");
}

}  // namespace
