#pragma once
// The product's traffic with its maker, each started only by a command of
// the main menu: the update check, the support mail and the note form. The
// maker's server (https only, the web settings' "makerServer") and its
// support mailbox ("supportAddress") are settings; without a usable one
// the commands that need it open and send nothing.
//
// What leaves the machine: the update check sends the product's name and
// "check"; a note sends what the user typed (and nothing is kept of it).
//
// Threads: the editor's GUI thread; a request blocks it, bounded by the
// web settings' time-outs.

#include "foundation/MString.h"

class MControl;
class MQuorvaneAudioEffectPlugin;

class MQuorvaneWebServices {
 public:
  using Product = MQuorvaneAudioEffectPlugin;
  // Where the commands hand their addresses: the desktop's openers (MFile)
  // unless a test installs its own. Each answers whether an opener was
  // started.
  using WebOpener = bool (*)(const MString& address);
  using MailOpener = bool (*)(const MString& address, const MString& subject);
  static WebOpener webOpener;
  static MailOpener mailOpener;

  // The version the update check compares with.
  static constexpr const char* kVersion = "7.10";

  // The maker's server as "https://host[:port]" without a '/' at the end;
  // empty while the setting is not an https address with a host.
  static MString GetServerAddress();
  // The support mailbox; empty while the setting is not a plain address.
  static MString GetSupportAddress();
  // The server's pages (empty without a server): the product page, the
  // tutorials and the download page of the update check.
  static MString GetHomePage(const MString& productName);
  static MString GetTutorialsPage();
  static MString GetDownloadPage(const MString& productName);

  // Asks the server for the latest version and offers the download page
  // when it names another; messages over owner.
  static void CheckForUpdates(Product& plugin, MControl* owner);
  // Opens a page of the server in the browser; when none could be started,
  // says so over owner with the address, to be opened by hand.
  static void OpenWebPage(const MString& address, MControl* owner);
  // A new mail to the support mailbox with the product's name as subject;
  // an information text when no mail program could be started.
  static void OpenMailClient(Product& plugin, MControl* owner);
  // The note window over parent; on OK the note goes to the server once.
  static void SendNote(Product& plugin, MControl* parent);

  // The note form's proof value: the web settings' when one is installed,
  // else one derived from the product's and maker's names.
  static MString MakeSubmissionCode(const Product& plugin);
};
