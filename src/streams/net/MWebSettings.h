#pragma once
// The settings of the web client: the maker's server, the trust store, the
// time-outs and the limits on what a reply may hold. One process-wide
// record; the product's configuration replaces it, tests shorten it.
//
// Threads: any thread may read or replace it.

#include "foundation/MString.h"

#include <cstdint>

struct MWebSettings {
  // The maker's web server; its pages are joined to it ("/submitnoteprog.php").
  MString makerServer{"https://www.quorvane.com"};
  // The maker's support mailbox (a plain address); empty: none.
  MString supportAddress{"support@quorvane.com"};
  // PEM file of the certificate authorities an https server must chain to;
  // empty: the system's store.
  MString caFile;
  int32_t connectTimeoutMs = 10000;
  int32_t readTimeoutMs = 30000;  // the longest wait for any piece of a reply
  // The longest a whole exchange may take, from the lookup to the last
  // byte of the reply and its redirects: a reply that trickles in ends here.
  int32_t exchangeTimeoutMs = 60000;
  int32_t maxHeaderLineBytes = 8192;
  int32_t maxHeaderLines = 100;
  // Far above the largest reply the maker's server gives (an exchange's
  // offer of presets, as hexadecimal text).
  int64_t maxBodyBytes = 8 * 1024 * 1024;
  // Proof value of note submissions, bound into the form's hash and never
  // sent, logged or shown itself. The product shell installs its value.
  MString submissionCode;
};

// A copy of the settings in use.
MWebSettings GetWebSettings();
void SetWebSettings(const MWebSettings& settings);
