/*
 * Turns the web settings into checked addresses and carries out the update check, the support mail
 * and the note form with them. An unusable server setting becomes an empty string in
 * GetServerAddress; the page getters pass it on, and the commands that need the server return
 * before a window or request is made. Server exchanges run under an ExchangeProgress, whose wait
 * check is handed to the HTTP code, and their MExceptions end in a message here. Web pages and
 * mail leave through two replaceable function pointers.
 */
#include "product/editor/MQuorvaneWebServices.h"

#include "dialogs/MEditWithHint.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MNoteWindow.h"
#include "dialogs/MProgressWindow.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/module/MFile.h"
#include "streams/net/MHTTPStream.h"
#include "streams/net/MNoteSubmission.h"
#include "streams/net/MWebSettings.h"

#include <functional>
#include <memory>

namespace {

// Single-line centred text, which the message window wraps.
constexpr uint8_t kMessageFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Lines justified, the block centred vertically, wrapped.
constexpr uint8_t kIntroFlags = MTextLayout::kVerticalCentre | MTextLayout::kJustify;
constexpr uint32_t kOK = 1;
constexpr uint16_t kHttpsPort = 443;

// Both pages begin with a slash because GetServerAddress hands out the server without one at the
// end.
constexpr const char* kUpdatePage = "/updatecheck.php";
constexpr const char* kNotePage = "/submitnoteprog.php";

// TranslateText receives this literal, so changing a word here also changes the text that is
// looked up.
const char* const kIntroduction =
    "You can use this form to contact Quorvane directly. You can present your notes, opinions, ideas, bugs or just "
    "anything you want our people to know. This way we would like to improve our software as much as possible!";

// For text that is final already, such as an exception's message or a formatted question;
// Translated looks its text up first.
MContentRef Message(const MString& text) { return MContentRef::FromText(text, kMessageFlags); }
MContentRef Translated(const char* text) { return Message(TranslateText(MString(text))); }

bool EqualsNoCase(const MString& a, const char* b) { return a.ToUpperCopy() == MString(b).ToUpperCopy(); }

// A host name as a URL may carry it: letters, digits, dots, dashes and an
// IPv6 literal's brackets and colons; no user part, no blanks.
bool IsPlainHost(const MString& host) {
  if (host.IsEmpty()) return false;
  for (int32_t i = 0; i < host.GetLength(); ++i) {
    const char16_t c = host.GetChar(i);
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'-' || c == u'[' || c == u']' || c == u':';
    if (!ok) return false;
  }
  return true;
}

// The please-wait window of an exchange with the maker's server: the
// exchange's waits pump it, and its Cancel ends the exchange at once.
class ExchangeProgress {
 public:
  ExchangeProgress(const char* text, MControl* owner)
      : window_(Translated(text), owner, 0.0, 1.0, 0.0, true, 1, MString()) {
    window_.ShowActive();
  }
  std::function<bool()> WaitCheck() {
    // The closure holds this object's address, so the object must stay in place and outlive the
    // exchange that calls it.
    return [this] {
      // An MException from the window stops here instead of passing through the HTTP code; the
      // return value alone reports the cancel.
      try {
        window_.UpdateProgress();
      } catch (const MException&) {
        // cancelled: said below
      }
      return !window_.IsCancelled();
    };
  }

 private:
  MProgressWindow window_;
};

}  // namespace

// Both pointers are called without a null test, so a replacement must be a real function.
MQuorvaneWebServices::WebOpener MQuorvaneWebServices::webOpener = &MFile::ExecuteWWW;
MQuorvaneWebServices::MailOpener MQuorvaneWebServices::mailOpener = &MFile::ExecuteMail;

// --- addresses ---------------------------------------------------------------------------

MString MQuorvaneWebServices::GetServerAddress() {
  MString setting = GetWebSettings().makerServer;
  while (setting.GetLength() > 0 && setting.GetChar(setting.GetLength() - 1) == u'/')
    setting = setting.Mid(0, setting.GetLength() - 1);
  if (setting.FindNoCase(MString("https://")) != 0) return MString();
  // The host (and port) alone: the pages are fixed paths below it.
  MString rest = setting.Mid(8, setting.GetLength());
  // A path, query, fragment or user part would change what the appended page paths mean, so any of
  // their marks refuses the whole setting.
  if (rest.Find(u'/') >= 0 || rest.Find(u'?') >= 0 || rest.Find(u'#') >= 0 || rest.Find(u'@') >= 0) return MString();
  MString host;
  MString path;
  uint16_t port = kHttpsPort;
  bool secure = false;
  ParseURL(setting, host, path, port, secure);
  // The tests above look at the setting's text, this one at what ParseURL made of it; both must
  // pass before the setting is used.
  if (!secure || !IsPlainHost(host)) return MString();
  return setting;
}

MString MQuorvaneWebServices::GetSupportAddress() {
  const MString address = GetWebSettings().supportAddress;
  // PrepareMailAddress serves as the test here: an empty result marks the setting as unusable,
  // otherwise the setting itself is returned, not the prepared form.
  return MFile::PrepareMailAddress(address, MString()).IsEmpty() ? MString() : address;
}

MString MQuorvaneWebServices::GetHomePage(const MString& productName) {
  const MString server = GetServerAddress();
  return server.IsEmpty() ? MString() : server + MString("/plugins/product.php?id=") + EscapeURLValue(productName);
}

MString MQuorvaneWebServices::GetTutorialsPage() {
  const MString server = GetServerAddress();
  return server.IsEmpty() ? MString() : server + MString("/audiotutorials/");
}

MString MQuorvaneWebServices::GetDownloadPage(const MString& productName) {
  const MString server = GetServerAddress();
  return server.IsEmpty()
             ? MString()
             : server + MString(kUpdatePage) + MString("?cmd=redirect&product=") + EscapeURLValue(productName);
}

// --- the update check --------------------------------------------------------------------

void MQuorvaneWebServices::CheckForUpdates(Product& plugin, MControl* owner) {
  const MString server = GetServerAddress();
  if (server.IsEmpty()) return;
  MString latest;
  try {
    MHTTPStream::VariableList form;
    form.Add(MAttribute(MString("cmd"), MString("check")));
    form.Add(MAttribute(MString("product"), plugin.pluginName));
    MString host;
    MString path;
    uint16_t port = kHttpsPort;
    bool secure = false;
    ParseURL(server + MString(kUpdatePage), host, path, port, secure);
    // Declared before the stream, so it is destroyed after it and the wait check stays valid for
    // the stream's whole life. Both are gone when the try block ends, before the messages below
    // open.
    ExchangeProgress progress("Checking for updates", owner);
    MHTTPStream http;
    http.SetWaitCheck(progress.WaitCheck());
    http.BeginRequest(host, path, &form, port, secure);
    http.SendRequest(1);
    MString first;
    // The reply is read as two lines, "OK" and then the version. A different first line or a
    // missing second one leaves latest empty, which leads to the no-updates message.
    if (http.TryReadLineText(first) && EqualsNoCase(first, "OK")) {
      MString second;
      // No version at all names no newer one.
      if (http.TryReadLineText(second) && !second.IsEmpty() && !EqualsNoCase(second, kVersion)) latest = second;
    }
  } catch (const MException&) {
    MMessageDialogWindow::ShowError(
        Translated("Couldn't connect to Quorvane server. Please check your internet connection."), owner);
    return;
  }
  if (latest.IsEmpty()) {
    MMessageDialogWindow::ShowInformation(Translated("No new updates have been found."), owner);
    return;
  }
  // The server's text shown as plain text, cut to a sensible length.
  const MString question =
      MStringFormatter::Create(
          TranslateText(
              MString("There is a newer version {0} available. Would you like to proceed to the download page?")))
          .AddArgument(MakeServerMessageText(latest))
          .GetResult();
  if (MMessageDialogWindow::ShowQuestion(Message(question), owner, true))
    OpenWebPage(GetDownloadPage(plugin.pluginName), owner);
}

void MQuorvaneWebServices::OpenWebPage(const MString& address, MControl* owner) {
  // An empty address returns without a message and without calling the opener, because it is
  // tested first.
  if (address.IsEmpty() || webOpener(address)) return;
  MMessageDialogWindow::ShowInformation(
      Message(MStringFormatter::Create(
                  TranslateText(MString("No web browser could be started. You can open {0} in a browser by hand.")))
                  .AddArgument(address)
                  .GetResult()),
      owner);
}

// --- mail and notes ----------------------------------------------------------------------

void MQuorvaneWebServices::OpenMailClient(Product& plugin, MControl* owner) {
  const MString address = GetSupportAddress();
  if (address.IsEmpty()) return;
  if (!mailOpener(address, plugin.pluginName))
    MMessageDialogWindow::ShowInformation(
        Translated("Could not open your mail client. There is probably none configured in your system."), owner);
}

void MQuorvaneWebServices::SendNote(Product& plugin, MControl* parent) {
  const MString server = GetServerAddress();
  if (server.IsEmpty()) return;
  MContentRef introduction = MContentRef::FromText(TranslateText(MString(kIntroduction)), kIntroFlags);
  MContentData& data = introduction.GetWritableData();
  data.SetStdBitmap(MStdBitmap::Notice);
  data.iconPosition = MContentData::kLeftOfText;
  auto window = std::make_unique<MNoteWindow>(parent, MString("note"), MString(), introduction);
  // The e-mail address goes to the maker with the note and is kept nowhere.
  window->email->flags.enablesavestate = false;
  // A failed send is shown and the window comes back with what was
  // written, to send again or cancel.
  MNoteWindow& note = *window;
  // Captures the note window and the server address by reference. That holds because ShowModal
  // returns before those locals go out of scope, and the callback is stored in the window itself.
  note.send = [&note, &plugin, &server, parent] {
    try {
      const MString subject = (plugin.pluginName + MString(" (prog)")).ToUpperCopy();
      ExchangeProgress progress("Sending your note", parent);
      SubmitNoteFromWindow(note, server + MString(kNotePage), subject, MakeSubmissionCode(plugin),
                           progress.WaitCheck());
    } catch (const MException& e) {
      MMessageDialogWindow::ShowError(Message(e.GetMessage()), parent);
      return false;
    }
    return true;
  };
  if (window->ShowModal(MControl::KeepOwner()) != kOK) return;
  MMessageDialogWindow::ShowInformation(Translated("Your note has successfully been posted."), parent);
}

MString MQuorvaneWebServices::MakeSubmissionCode(const Product& plugin) {
  const MString installed = GetWebSettings().submissionCode;
  // An installed code is returned as it stands, so the names matter only without one.
  if (!installed.IsEmpty()) return installed;
  // FNV-1a over the names, as the signed number the server expects.
  uint32_t hash = 2166136261u;
  const MString names = plugin.pluginName + plugin.makerName;
  for (int32_t i = 0; i < names.GetLength(); ++i) {
    // Each UTF-16 unit goes in whole, not as two bytes; the unsigned product wraps modulo 2^32,
    // which the hash relies on.
    hash ^= uint32_t(names.GetChar(i));
    hash *= 16777619u;
  }
  // Hashes of 2147483648 and above come out negative. With both names empty the hash stays
  // 2166136261, which gives -2128831035.
  return MString::FromInteger(int64_t(int32_t(hash)));
}
