/*
 * Copies the one settings record in and out whole under a lock, so no reader sees a half-replaced
 * one.
 */
#include "streams/net/MWebSettings.h"

#include "foundation/threads/MLock.h"

namespace {

MLock gSettingsLock;

MWebSettings& Settings() {
  static MWebSettings settings;
  return settings;
}

}  // namespace

MWebSettings GetWebSettings() {
  MLockGuard guard(gSettingsLock);
  return Settings();
}

void SetWebSettings(const MWebSettings& settings) {
  MLockGuard guard(gSettingsLock);
  Settings() = settings;
}
