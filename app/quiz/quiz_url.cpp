/*
 * Quiz URLs and the page dispatch (quiz_url.h).
 */
#include "quiz_url.h"

#include <vector>

#include <wx/strconv.h>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "quiz_fragments.h"
#include "quiz_pages.h"

const char kPagePrologue[] =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"0\" font-face=\"Open Sans\">"
    "<div padding=\"10\"><p><font size=\"-5\">&#160;</font></p>";
const char kPageEpilogue[] = "</div></body></html>";

const char kCommandErrorPage[] =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
    "font-face=\"Open Sans\">An error occurred.</body></html>";
const char kExceptionPageHead[] =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
    "font-face=\"Open Sans\">An exception occurred.<br/>";
const char kExceptionPageTail[] = "</body></html>";
const char kSystemExceptionPage[] =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
    "font-face=\"Open Sans\">A system exception occurred.</body></html>";

namespace {

const size_t kSchemeLength = 7; /* "quiz://" */

std::vector<std::string> splitAt(const std::string& text, const char* delimiters) {
  std::vector<std::string> pieces;
  splitStringToVector(text, delimiters, pieces);
  return pieces;
}

void parseQuery(const std::string& query, QuizParams& params) {
  // A pair without "=" gets the value "", and insert leaves a name already present alone, so in
  // "a=1&a=2" the name a reads "1".
  for (const std::string& pair : splitAt(query, "&")) {
    const std::vector<std::string> parts = splitAt(pair, "=");
    const std::string value = parts.size() >= 2 ? DecodeUrlComponent(parts[1]) : "";
    params.insert(std::make_pair(parts[0], value)); /* the first one stays */
  }
}

/* UTF-8 to wide text; a byte that is not UTF-8 becomes a private-use
 * character instead of emptying the whole text. */
wxString pageText(const std::string& page) {
  // Static, so the converter is made once and shared by every page.
  static const wxMBConvUTF8 converter(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return wxString(page.data(), converter, page.size());
}

std::string buildPage(const std::string& language, const std::string& command,
                      const QuizParams& params) {
  if (command == "choose") return MakeChoosePage(language, params);
  if (command == "start") return MakeStartPage(language, params);
  if (command == "question") return MakeQuestionPage(language, params);
  if (command == "answer") return MakeAnswerPage(language, params);
  if (command == "evaluate") return MakeEvaluatePage(language, params);
  // Commands match exactly and case-sensitively; "Start" or "" gets the command error page.
  return kCommandErrorPage;
}

}  // namespace

std::string getMapValue(const QuizParams& params, const std::string& key) {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

int32_t getNumberParam(const QuizParams& params, const std::string& key) {
  return static_cast<int32_t>(string2longlong(getMapValue(params, key)));
}

QuizUrl ParseQuizUrl(const std::string& url) {
  QuizUrl parsed;
  const std::string rest = url.size() < kSchemeLength ? "" : url.substr(kSchemeLength);
  const std::vector<std::string> parts = splitAt(splitAt(rest, "#")[0], "?");
  if (parts.size() >= 2) parseQuery(parts[1], parsed.params);
  std::string path = parts[0];
  if (!path.empty() && path.back() == '/') path.pop_back();
  const std::vector<std::string> segments = splitAt(path, "/");
  // Segments after the second, as in "en/start/extra", are ignored.
  parsed.language = segments[0];
  if (segments.size() >= 2) parsed.command = segments[1];
  return parsed;
}

wxString HandleQuizUrl(const std::string& url) {
  const QuizUrl parsed = ParseQuizUrl(url);
  return DispatchQuizCommand(parsed.language, parsed.command, parsed.params);
}

wxString GetQuizUrlAnchor(const std::string& url) {
  const std::vector<std::string> pieces = splitAt(url, "#");
  // A single piece means the URL has no "#"; only the text up to a second "#", if any, is taken as
  // the anchor.
  if (pieces.size() == 1) return wxString();
  return wxString::FromUTF8(DecodeUrlComponent(pieces[1]));
}

wxString DispatchQuizCommand(const std::string& language, const std::string& command,
                             const QuizParams& params) {
  std::string page;
  try {
    // Only the building runs inside the try; the conversion below serves the normal page and both
    // exception pages alike.
    page = buildPage(language, command, params);
  } catch (const MonadexException& e) {
    // The exception text is escaped so that markup in it shows as text instead of breaking the
    // page.
    page = kExceptionPageHead + EscapeHtml(e.text()) + kExceptionPageTail;
  } catch (...) {
    page = kSystemExceptionPage;
  }
  return pageText(page);
}

std::string DecodeUrlComponent(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '%') {
      // Two characters are read after "%" even when fewer remain, and i still moves on by three,
      // which ends the loop: "a%4" decodes to "a" followed by the byte 4.
      const int32_t byte = hexString2long(text.substr(i + 1, 2));
      // Only the low eight bits are kept, so "%41" gives "A", and each escape yields exactly one
      // byte, leaving multi-byte UTF-8 to be rebuilt byte by byte.
      decoded += static_cast<char>(static_cast<uint8_t>(byte & 0xFF));
      i += 3;
    } else {
      decoded += text[i];
      ++i;
    }
  }
  return decoded;
}

std::string EncodeUrlComponent(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // Taken as unsigned so that bytes above 0x7F compare and shift as 128 to 255 rather than as
    // negative values.
    const uint8_t byte = static_cast<uint8_t>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '_' || c == '.' || c == '~' ||
                       c == '-';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      // The high four bits, then the low four, index the digit table: a space, 0x20, becomes
      // "%20", and the byte 0xc3 becomes "%c3".
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    }
  }
  return encoded;
}
