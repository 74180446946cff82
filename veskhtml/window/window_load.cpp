// Loading and anchors of VeskHtmlWindow (window.h).
//
// A location is a document and, after the first "#", an anchor name.  Only
// the document part is ever opened, and only when the picture location
// check accepts it: a page cannot make the window read local files or the
// network.  The drawing lock is held for the whole load, so the window
// paints once, at the end.
#include "veskhtml/window/window.h"

#include <memory>

#include <wx/filesys.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/reader/location.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

namespace {

// The text after the last "/" (or, without one, after the scheme's ":").
wxString FileNamePart(const wxString& location) {
  const size_t slash = location.find_last_of("/");
  if (slash != wxString::npos) return location.substr(slash + 1);
  const size_t colon = location.find(':');
  return colon == wxString::npos ? location : location.substr(colon + 1);
}

std::string ReadAll(wxInputStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  char buffer[65536];
  while (true) {
    stream->Read(buffer, sizeof buffer);
    const size_t count = stream->LastRead();
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  return bytes;
}

}  // namespace

bool VeskHtmlWindow::LoadPage(const wxString& location, std::string& error) {
  wxBusyCursor busy;
  LockDrawing();
  const size_t hash = location.find('#');
  const wxString document = location.substr(0, hash);
  const wxString anchor = hash == wxString::npos ? wxString() : location.substr(hash + 1);
  bool result;
  if (hash != wxString::npos &&
      (hash == 0 || document == m_openedPage || m_fs->GetPath() + document == m_openedPage)) {
    UnlockDrawing();  // the scroll may paint
    result = ScrollToAnchor(anchor);
    LockDrawing();
  } else {
    std::unique_ptr<wxFSFile> file;
    if (VeskIsAllowedImageLocation(document)) file.reset(m_fs->OpenFile(document, wxFS_READ));
    if (!file) {
      error = "Could not open file with URL:" + VeskToUTF8(location);
      UnlockDrawing();
      return false;
    }
    const wxString text = VeskFromUTF8(ReadAll(file->GetStream()));
    const wxString opened = file->GetLocation();
    m_fs->ChangePathTo(opened, false);
    result = SetPage(text, error);
    m_openedPage = opened;
    if (result && hash != wxString::npos) ScrollToAnchor(anchor);
  }
  if (m_openedTitle.empty()) OnSetTitle(FileNamePart(m_openedPage));
  UnlockDrawing();
  Refresh(true);
  Update();
  return result;
}

bool VeskHtmlWindow::ScrollToAnchor(const wxString& name) {
  const VeskHtmlCell* anchor = m_rootCell ? m_rootCell->Find(kFindAnchor, name) : nullptr;
  if (!anchor) {
    Scroll(0, 0);
    return false;
  }
  const int64_t unit = anchor->GetPagePos().y / kScrollUnit - 1;
  Scroll(-1, unit < 0 ? -1 : VeskClampToInt(unit));  // -1: the view stays
  if (&name != &m_openedAnchor) m_openedAnchor = name;
  return true;
}
