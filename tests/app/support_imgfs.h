/*
 * What the "imgfs:" tests share: the file-system handlers registered as
 * the application registers them, a picture read back from an opened
 * file, and a log target that counts the toolkit's messages, to show that
 * serving a picture says nothing.
 */
#ifndef SUPPORT_IMGFS_H
#define SUPPORT_IMGFS_H

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>

#include <memory>

#include "mrd_fs.h"

/* The memory file system's handler and MRDFSHandler, once per process. */
inline void registerImageHandlers() {
  static bool registered = false;
  if (!registered) {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxFileSystem::AddHandler(new MRDFSHandler);
    registered = true;
  }
}

/* The picture of an opened file, read as the type; invalid for no file. */
inline wxImage readPicture(wxFSFile* file, wxBitmapType type) {
  std::unique_ptr<wxFSFile> owned(file);
  if (!owned) return wxImage();
  wxLogNull quiet;
  return wxImage(*owned->GetStream(), type);
}

/* The active log target while it lives, counting every message. */
class CountingLog : public wxLog {
public:
  CountingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
  ~CountingLog() override { wxLog::SetActiveTarget(m_previous); }
  CountingLog(const CountingLog&) = delete;
  CountingLog& operator=(const CountingLog&) = delete;

  int messages() const { return m_messages; }

protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {
    ++m_messages;
  }

private:
  wxLog* m_previous;
  int m_messages = 0;
};

#endif
