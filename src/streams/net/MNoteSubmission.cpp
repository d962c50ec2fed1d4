#include "streams/net/MNoteSubmission.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "streams/MEncoding.h"
#include "streams/MHashStream.h"
#include "streams/MMemoryStream.h"
#include "streams/net/MHTTPStream.h"
#include "streams/xml/MXMLItem.h"

#include <string>

namespace {

// Characters a message must not carry: C0 and C1 controls, DEL, and the
// invisible direction marks that could make a text read otherwise.
bool IsControl(char16_t c) {
  return c < 32 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

MString MakeNoteHash(const MString& submissionCode, const MString& subject, const MString& email) {
  MString bound = submissionCode;
  bound.Append(subject).Append(email);
  return MD5TextDigest(bound);
}

MString MakeServerMessageText(const MString& text) {
  std::u16string out;
  bool blank = true;  // drops leading blanks and collapses runs
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    char16_t c = text.GetChar(i);
    if (IsControl(c)) c = u' ';
    if (c == u' ') {
      if (!blank) out.push_back(c);
      blank = true;
      continue;
    }
    blank = false;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  if (out.size() > static_cast<size_t>(kMaxServerMessageLength)) {
    size_t cut = static_cast<size_t>(kMaxServerMessageLength);
    if (out[cut - 1] >= 0xD800 && out[cut - 1] < 0xDC00) --cut;  // never half a pair
    out.resize(cut);
    out += u"...";
  }
  return MString(out.data(), static_cast<int32_t>(out.size()));
}

void SubmitNote(const MString& url, const MString& subject, const MString& submissionCode, const MString& text,
                const MString& email, const MString& attachmentName, const MString& attachmentData,
                bool dataIsHexadecimal, const std::function<bool()>& keepWaiting) {
  MHTTPStream::VariableList form;
  form.Add(MAttribute(MString("email"), email));
  form.Add(MAttribute(MString("text"), text));
  form.Add(MAttribute(MString("subject"), subject));
  form.Add(MAttribute(MString("hash"), MakeNoteHash(submissionCode, subject, email)));
  if (!attachmentName.IsEmpty()) {
    form.Add(MAttribute(MString("attachementname"), attachmentName));
    form.Add(MAttribute(MString(dataIsHexadecimal ? "attachementhex" : "attachement"), attachmentData));
  }

  MString host;
  MString path;
  uint16_t port = 80;
  bool secure = false;
  ParseURL(url, host, path, port, secure);
  MHTTPStream http;
  if (keepWaiting) http.SetWaitCheck(keepWaiting);
  http.BeginRequest(host, path, &form, port, secure);
  const bool accepted = http.SendRequest(1);

  // The body as the message reader takes it: a 0 byte is a line end, other
  // controls but TAB and LF are dropped. Its size is bounded by the client.
  std::string body;
  uint8_t piece[1024];
  for (;;) {
    const int32_t n = http.Read(piece, sizeof(piece));
    if (n < 1) break;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t byte = piece[i] == 0 ? uint8_t{10} : piece[i];
      if (byte < 32 && byte != 10 && byte != 9) continue;
      body.push_back(static_cast<char>(byte));
    }
    if (n < static_cast<int32_t>(sizeof(piece))) break;
  }
  if (accepted && body.empty()) {
    return;
  }
  MString message = MakeServerMessageText(FromUTF8String(body));
  if (message.IsEmpty()) {
    message = accepted ? TranslateText(MString("The web server did not accept the message."))
                       : MStringFormatter::Create(
                             TranslateText(MString("The web server did not accept the message (status {0}).")))
                             .AddArgument(http.GetStatus())
                             .GetResult();
  }
  throw MException(message, MException::CodeGeneral);
}

void SubmitNoteFromWindow(MNoteTexts& window, const MString& url, const MString& subject, const MString& submissionCode,
                          const std::function<bool()>& keepWaiting) {
  const MString note = window.GetNoteText();
  const MString email = window.GetEmailText();
  if (note.IsEmpty()) {
    throw MException(TranslateText(MString("You did not specify any note.")), MException::CodeGeneral);
  }
  SubmitNote(url, subject, submissionCode, note, email, MString(), MString(), false, keepWaiting);
}

void SubmitPresetAttachment(MPresetAuthorTexts& window, MStream& preset, const MString& url, const MString& subject,
                            const MString& submissionCode, const MString& attachmentName) {
  const MString name = window.GetNameText();
  const MString email = window.GetEmailText();
  const MString website = window.GetWebsiteText();
  const MString notes = window.GetNotesText();
  MString text("TESTING PRESET\n");
  const struct {
    const char* label;
    const MString& value;
  } lines[] = {{"Name: ", name}, {"E-mail: ", email}, {"WWW: ", website}, {"Notes: ", notes}};
  for (const auto& line : lines) {
    if (!line.value.IsEmpty()) {
      text.Append(line.label).Append(line.value).Append("\n");
    }
  }
  const MString data = MStream::ReadHexText(preset, true);
  SubmitNote(url, subject, submissionCode, text, email, attachmentName, data, true);
}

void SubmitPreset(MPresetAuthorTexts& window, const MXMLItem& preset, const MString& url, const MString& subject,
                  const MString& submissionCode, const MString& attachmentName) {
  MMemoryStream document;
  preset.Save(document, false, MString("utf-8"));
  SubmitPresetAttachment(window, document, url, subject, submissionCode, attachmentName);
}

void StorePresetAuthor(MPresetAuthorTexts& window, MXMLItem& item) {
  const MString name = window.GetNameText();
  const MString email = window.GetEmailText();
  const MString website = window.GetWebsiteText();
  const MString notes = window.GetNotesText();
  if (!name.IsEmpty()) item.SetAttribute(MString("Name"), name);
  if (!email.IsEmpty()) item.SetAttribute(MString("Email"), email);
  if (!website.IsEmpty()) item.SetAttribute(MString("WWW"), website);
  if (!notes.IsEmpty()) item.value = notes;
}
