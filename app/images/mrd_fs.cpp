/*
 * The "imgfs:" file-system handler (mrd_fs.h).
 */
#include "mrd_fs.h"

#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "mrd_env.h"
#include "word_image.h"

namespace {

// The marker is searched for anywhere in the location and appended to word-image names, so a
// high-resolution picture gets its own memory file.
const char kHighResolution[] = "@2x";

/* Every name filed in the memory file system by this handler. */
std::set<std::string> g_served;

/* Releases what base64Decode allocated, also when it raises. */
struct DecodedBytes {
  unsigned char* bytes = nullptr;
  size_t count = 0;
  ~DecodedBytes() { std::free(bytes); }
};

}  // namespace

MRDFSHandler::MRDFSHandler() {}

bool MRDFSHandler::CanOpen(const wxString& location) {
  return GetProtocol(location) == "imgfs";
}

wxFSFile* MRDFSHandler::OpenFile(wxFileSystem& fs, const wxString& location) {
  // GetRightLocation drops the "imgfs:" protocol, and the rest is taken as UTF-8 before it is
  // split.
  const std::string right(GetRightLocation(location).utf8_str());
  std::vector<std::string> pieces;
  splitStringToVector(right, "/", pieces);
  if (pieces.size() > 3) {
    throw MonadexException(
        "MonadexException:mrdfs:90:url did not have one, two, or three parts: " + right);
  }
  std::string name;
  if (pieces.size() == 1) {
    name = pieces[0];
    // An empty answer from loadImageData returns null without recording the name, so a later
    // request asks the database again.
    if (!isServedImage(name)) {
      const std::string data = loadImageData(name);
      if (data.empty()) return nullptr;
      serveImageFile(name, data, storedPictureType(name));
    }
  } else {
    const std::string& language = pieces[0];
    // Reading stops at the first non-digit, so "42@2x" gives 42, and the result is narrowed to
    // int32_t.
    const int32_t number = static_cast<int32_t>(string2longlong(pieces[1]));
    // The third piece's text is ignored, and only its presence selects the small image.
    const bool small = pieces.size() == 3;
    // The whole location is searched, so "spanish/42/s@2x" is named "spanish_small_00042.bmp@2x".
    const bool high_resolution = right.find(kHighResolution) != std::string::npos;
    name = wordImageFileName(language, number, small, high_resolution);
    // Once a name is served, the renderer is never asked again for it in this run.
    if (!isServedImage(name)) {
      serveImageFile(name, renderWordImage(language, number, small, high_resolution),
                     wxBITMAP_TYPE_BMP);
    }
  }
  // When the served bytes were no picture, no memory file exists under this name, and the answer
  // is null.
  return fs.OpenFile("memory:" + wxString::FromUTF8(name));
}

wxString MRDFSHandler::FindFirst(const wxString&, int) {
  throw MonadexException("MRDFSHandler::FindFirst: Not implemented");
}

wxString MRDFSHandler::FindNext() {
  throw MonadexException("MRDFSHandler::FindNext: Not implemented");
}

std::string wordImageFileName(const std::string& language, int32_t number, bool small,
                              bool high_resolution) {
  char digits[16];
  // "%05d" pads to five digits: 42 becomes "00042", while 123456 keeps all six digits.
  std::snprintf(digits, sizeof(digits), "%05d", static_cast<int>(number));
  return language + (small ? "_small_" : "_") + digits + ".bmp" +
         (high_resolution ? kHighResolution : "");
}

wxBitmapType storedPictureType(const std::string& name) {
  // The length test makes "jpg" alone a PNG, and the comparison is case-sensitive, so "a.JPG" is
  // read as PNG.
  if (name.size() > 3) {
    const std::string suffix = name.substr(name.size() - 3);
    if (suffix == "jpg") return wxBITMAP_TYPE_JPEG;
    if (suffix == "bmp") return wxBITMAP_TYPE_BMP;
  }
  return wxBITMAP_TYPE_PNG;
}

void serveImageFile(const std::string& name, const std::string& base64, wxBitmapType type) {
  DecodedBytes decoded;
  base64Decode(base64, decoded.bytes, decoded.count);
  {
    // wxLogNull silences toolkit messages only inside this block, and the stream reads
    // decoded.bytes, which outlive it.
    wxLogNull quiet;
    wxMemoryInputStream stream(decoded.bytes, decoded.count);
    const wxImage image(stream, type);
    if (image.IsOk()) wxMemoryFSHandler::AddFile(wxString::FromUTF8(name), image, type);
  }
  // The name is recorded whether or not the image decoded, so bad bytes are never decoded again.
  g_served.insert(name);
}

bool isServedImage(const std::string& name) { return g_served.count(name) != 0; }
