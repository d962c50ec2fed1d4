#pragma once
// Notes and presets sent to the maker: one form POST to a page of the
// maker's web server with the e-mail address, the text, the subject, a hash
// that binds subject and e-mail to the submission code, and optionally one
// attachment. The server accepts with a 2xx status and an empty body;
// anything else is its refusal, shown to the user as plain text.
//
// Threads: the routines block the calling thread for the whole exchange
// (MWebSettings bounds it), which a wait check keeps alive.

#include "foundation/MString.h"

#include <functional>

class MStream;
class MXMLItem;

// The texts of a note window: its first edit field holds the e-mail
// address, its second the note. The dialogs' note window implements it.
class MNoteTexts {
 public:
  virtual MString GetEmailText() = 0;
  virtual MString GetNoteText() = 0;

 protected:
  ~MNoteTexts() = default;
};

// The texts of the preset submission window, in its field order.
class MPresetAuthorTexts {
 public:
  virtual MString GetNameText() = 0;
  virtual MString GetEmailText() = 0;
  virtual MString GetWebsiteText() = 0;
  virtual MString GetNotesText() = 0;

 protected:
  ~MPresetAuthorTexts() = default;
};

// Longest server text an error message shows, in characters.
inline constexpr int32_t kMaxServerMessageLength = 400;

// Sends one message; returns when the server accepted it, else throws: the
// transport's code 512, the reply parser's 513, or code 0 with the server's
// text. The submission code is never sent, logged or shown. keepWaiting,
// when given, runs while the exchange waits (MSocketStream::SetWaitCheck):
// false cancels it at once with "Processing has been cancelled.".
void SubmitNote(const MString& url, const MString& subject, const MString& submissionCode, const MString& text,
                const MString& email, const MString& attachmentName, const MString& attachmentData,
                bool dataIsHexadecimal, const std::function<bool()>& keepWaiting = {});

// The window's note and e-mail; throws code 0 "You did not specify any
// note." and sends nothing when the note is empty.
void SubmitNoteFromWindow(MNoteTexts& window, const MString& url, const MString& subject, const MString& submissionCode,
                          const std::function<bool()>& keepWaiting = {});

// "TESTING PRESET\n" and the window's filled fields as the text, the whole
// preset stream as hexadecimal attachment.
void SubmitPresetAttachment(MPresetAuthorTexts& window, MStream& preset, const MString& url, const MString& subject,
                            const MString& submissionCode, const MString& attachmentName);

// The preset tree as an indented UTF-8 document, then SubmitPresetAttachment.
void SubmitPreset(MPresetAuthorTexts& window, const MXMLItem& preset, const MString& url, const MString& subject,
                  const MString& submissionCode, const MString& attachmentName);

// Copies the filled author fields into item: "Name", "Email", "WWW" as
// attributes and the notes as its value; empty fields change nothing.
void StorePresetAuthor(MPresetAuthorTexts& window, MXMLItem& item);

// The form's hash: MD5 of the 8-bit form of code + subject + e-mail, as 32
// upper-case hexadecimal digits.
MString MakeNoteHash(const MString& submissionCode, const MString& subject, const MString& email);

// A server's text as a message: control characters become blanks, blank
// runs one blank, trimmed, cut to kMaxServerMessageLength characters.
MString MakeServerMessageText(const MString& text);
