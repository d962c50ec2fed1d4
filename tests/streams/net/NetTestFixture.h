#pragma once
// The fixture of the network tests: a temporary home, a test certificate
// authority whose certificate the web settings trust, and short time-outs.

#include "streams/MEncoding.h"
#include "streams/net/FakeWebServer.h"
#include "streams/net/MWebSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <string>

namespace net_test {

class NetTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    saved_ = GetWebSettings();
    MWebSettings settings = saved_;
    settings.caFile = FromUTF8String(authority_.WritePem(Home() + "/test-ca.pem"));
    settings.connectTimeoutMs = 2000;
    settings.readTimeoutMs = 2000;
    SetWebSettings(settings);
  }
  void TearDown() override {
    SetWebSettings(saved_);
    TempHome::TearDown();
  }
  // Changes one part of the settings in use.
  template <class Change>
  void ChangeSettings(Change&& change) {
    MWebSettings settings = GetWebSettings();
    change(settings);
    SetWebSettings(settings);
  }

  TestAuthority authority_;

 private:
  MWebSettings saved_;
};

}  // namespace net_test
