#include "presets/MPresetManagerBase.h"

#include "foundation/MDateTime.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "presets/MPresetMerge.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetUserInterface.h"
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/net/MHTTPStream.h"
#include "streams/net/MWebSettings.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t kExchangeProgressRange = 5;
constexpr char kExchangePage[] = "/monlinepresetexchange.php";

MPresetManagerBase::Clock gClock = nullptr;

[[noreturn]] void ThrowServerUnreachable() {
  throw MException(TranslateText("Could not access the preset exchange server."));
}

// An "ExchangeIndex" as a 32-bit index; a server's value beyond that range
// is held at its end rather than wrapped.
int32_t ReadExchangeIndex(const MXMLItem& item, const char* fallback) {
  const int64_t value = MString::ToInteger(item.GetAttributeOrDefault("ExchangeIndex", MString(fallback)), 10);
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Whether a preset took part in an exchange. Packing keeps only "name" and
// "compressed" outside, so a packed preset's index may sit in its payload; a
// payload that does not unpack counts as never exchanged.
bool WasExchanged(const MXMLItem& preset) {
  if (HasPresetAttribute(preset, "ExchangeIndex")) return true;
  if (!HasPresetAttribute(preset, "compressed")) return false;
  MXMLItem plain{MString()};
  try {
    UnpackPreset(preset, plain);
  } catch (const MException&) {
    return false;
  }
  return HasPresetAttribute(plain, "ExchangeIndex");
}

// The exchange's network waits keep the progress window alive, and its
// Cancel ends them at once.
void WatchedByProgress(MHTTPStream& http, MPresetProgress& progress) {
  http.SetWaitCheck([&progress] {
    progress.KeepAlive();
    return !progress.IsCancelled();
  });
}

struct ExchangeServer {
  MString host;
  MString path;
  uint16_t port = 0;
  bool secure = false;
};

// Fills received with the server's offer; on any failure (connection, HTTP
// status, hexadecimal, zlib or XML, the client's size limits, Cancel) it is
// left empty: a reply that did not decode whole is never merged in part.
void ReceivePresets(const ExchangeServer& server, const MString& id, MPresetProgress& progress, MXMLItem& received) {
  try {
    MHTTPStream::VariableList form;
    form.Add(MAttribute("id", id));
    form.Add(MAttribute("cmd", "receive"));
    MHTTPStream http;
    WatchedByProgress(http, progress);
    http.BeginRequest(server.host, server.path, &form, server.port, server.secure);
    progress.AddProgress(1);
    progress.SetText(TranslateText("Performing online preset exchange"));
    if (!http.SendRequest(1)) ThrowServerUnreachable();
    MHexaStream hex(&http);
    MMemoryStream document;
    CopyStream(hex, document);
    document.Seek(0, MStream::kFromBeginning);
    LoadCompressedWithin(received, document, MPresetStore::kMaxFileBytes);
  } catch (const MException&) {
    MPresetStore::Reset(received, received.name);
  }
}

// Posts the payload; any failure, or a first reply line other than "OK"
// (no case, blanks around it ignored), is the server's refusal, but for
// the progress window's Cancel, which ends it at once.
void SendPresets(const ExchangeServer& server, const MString& id, const MString& payload, MPresetProgress& progress) {
  try {
    MHTTPStream::VariableList form;
    form.Add(MAttribute("id", id));
    form.Add(MAttribute("cmd", "send"));
    form.Add(MAttribute("data", payload));
    MHTTPStream http;
    WatchedByProgress(http, progress);
    http.BeginRequest(server.host, server.path, &form, server.port, server.secure);
    if (!http.SendRequest(1)) ThrowServerUnreachable();
    MString line;
    http.ReadLineText(line);
    TrimBlanks(line);
    if (MString::CompareRange(line, 0, MString("OK"), 0, MString::kWholeLength) != 0) ThrowServerUnreachable();
  } catch (const MException&) {
    // A Cancel that ended the send is the user's, as after it.
    progress.AddProgress(0);
    ThrowServerUnreachable();
  }
}

// The copy of the local tree that is sent: only own presets never
// exchanged, named, and not named like the proposed "Preset " names; folders
// left without attributes and children go too. Returns how many presets
// it keeps. A local preset without "name" throws.
int32_t FilterSendCopy(MXMLItem& copy) {
  int32_t kept = 0;
  MXMLTreeIterator walk;
  walk.Start(&copy);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next()) {
    if (!IsNamed(*item, "preset")) continue;
    if (WasExchanged(*item)) {
      walk.DeleteCurrent();
      continue;
    }
    const MString name = item->GetRequiredAttribute("name");
    if (!name.IsEmpty() && name.FindNoCase(MString("preset")) < 0) {
      ++kept;
    } else {
      walk.DeleteCurrent();
    }
  }
  walk.Start(&copy);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next()) {
    if (IsNamed(*item, "Directory") && item->GetAttributeCount() == 0 && item->GetSubItemCount() == 0) {
      walk.DeleteCurrent();
    }
  }
  return kept;
}

}  // namespace

MPresetManagerBase::~MPresetManagerBase() = default;

MString MPresetManagerBase::GetPresetsFileName() const { return id_ + "presets.xml"; }

MString MPresetManagerBase::GetRootName() const { return id_ + "presets"; }

MString MPresetManagerBase::GetPresetsFilePath() const {
  const MString folder = MPresetStore::GetFolder();
  const MString name = GetPresetsFileName();
  const MString path = JoinPath(folder, name);
  const MString oldPath = JoinPath(GetFolderOfPath(folder), name);
  if (MFile::Exists(oldPath)) {
    try {
      // Until a new file exists the merge fails and the old file stays.
      MergePresetFiles(path, oldPath, 0);
      MFile::DeleteFile(oldPath);
    } catch (const MException&) {
    } catch (...) {
      ReportUnexpectedException("Merge " + oldPath);
    }
  }
  return path;
}

bool MPresetManagerBase::ReadPresetList(MXMLItem& root, MPresetItemList& list) const {
  root.name = GetRootName();
  if (MPresetStore::Read(GetPresetsFilePath(), root) != MPresetStore::ReadResult::kLoaded) return false;
  CollectPresetItems(root, list);
  return true;
}

int32_t MPresetManagerBase::StepIndex(int32_t current, int32_t step, int32_t count) {
  // 32-bit signed like the index itself, wrapping instead of overflowing.
  const int32_t sum = int32_t(uint32_t(current) + uint32_t(step));
  int64_t i = sum;
  if (i < 0) i += int64_t{100} * count;
  if (i < 0) i = 0;
  return int32_t(i % count);
}

// --- online exchange -------------------------------------------------------------

int32_t MPresetManagerBase::ExchangePresetsOnline(MPresetManagerBase& manager, const MString& address,
                                                  MObject* parent) {
  const MString path = manager.GetPresetsFilePath();
  MXMLItem local{MString("presets")};
  // A file that is there but does not read stops the exchange with the
  // reader's error: it is never written over by a tree without its presets.
  if (MFile::Exists(path)) LoadFileWithin(local, path, MPresetStore::kMaxFileBytes);
  local.SetAttribute("LastOnlineExchange", GetLocalTime().ToString());

  std::unique_ptr<MPresetProgress> progress = MPresetUserInterface::Get().OpenProgress(
      TranslateText("Searching for internet connection for online preset exchange"), parent, kExchangeProgressRange);

  ExchangeServer server;
  ParseURL(address, server.host, server.path, server.port, server.secure);

  MXMLItem received{MString("presets")};
  ReceivePresets(server, manager.GetId(), *progress, received);
  if (received.GetAttributeCount() == 0 && received.GetSubItemCount() == 0) {
    // The attempt's time is kept, so the automatic exchange waits a whole
    // interval before it tries again.
    MPresetStore::Write(local, path);
    ThrowServerUnreachable();
  }
  progress->AddProgress(1);

  // Drop what came in earlier exchanges; a nameless preset drops the whole
  // exchange.
  const int32_t localIndex = ReadExchangeIndex(local, "0");
  int32_t highest = 0;
  MXMLTreeIterator walk;
  walk.Start(&received);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next()) {
    if (!IsNamed(*item, "preset")) continue;
    if (!HasPresetAttribute(*item, "name")) return 0;
    const int32_t index = ReadExchangeIndex(*item, "-1");
    highest = std::max(highest, index);
    if (index < localIndex) walk.DeleteCurrent();
  }
  const int32_t next = highest < INT32_MAX ? highest + 1 : highest;
  const int32_t added = MergePresetTrees(local, received, next);
  progress->AddProgress(1);

  MXMLItem copy{local.name};
  copy.Assign(local);
  const int32_t kept = FilterSendCopy(copy);
  progress->AddProgress(1);

  if (kept > 0) {
    SetExchangeIndex(local, false, "0");
    MMemoryStream payload;
    copy.SaveCompressed(payload, "utf-8");
    SendPresets(server, manager.GetId(), MStream::ReadHexText(payload, true), *progress);
  }

  progress->AddProgress(1);
  local.SetAttribute("ExchangeIndex", MString::FromInteger(next));
  MPresetStore::Write(local, path);
  // The exchange is stored: a Cancel pressed now has nothing left to stop.
  progress->Advance(1);
  return added;
}

bool MPresetManagerBase::IsOnlineExchangeDue(const MXMLItem& root, int32_t intervalDays, const MDateTime& now) {
  if (!HasPresetAttribute(root, "LastOnlineExchange")) return true;
  MDateTime last;
  try {
    last = MDateTime::FromString(root.GetAttributeOrDefault("LastOnlineExchange", MString()));
  } catch (const MException&) {
    // An unreadable time is no reason never to open the window again; the
    // exchange writes a good one.
    return true;
  }
  return now.GetTotalSeconds() - last.GetTotalSeconds() > int64_t{intervalDays} * 86400;
}

MString MPresetManagerBase::GetExchangeServerAddress() {
  MString server = GetWebSettings().makerServer;
  while (server.GetLength() > 0 && server.GetChar(server.GetLength() - 1) == u'/') {
    server = server.Mid(0, server.GetLength() - 1);
  }
  return server + kExchangePage;
}

void MPresetManagerBase::SetClock(Clock clock) { gClock = clock; }

MDateTime MPresetManagerBase::GetLocalTime() { return gClock != nullptr ? gClock() : MDateTime::Now(); }
