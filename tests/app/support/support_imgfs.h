/*
 * What the "imgfs:" tests share: the file-system handlers registered as
 * the application registers them, a small picture as a file of each type
 * and the check that a picture read back is that one, and a log target
 * that counts the toolkit's messages, to show that serving a picture says
 * nothing.
 */
#ifndef SUPPORT_IMGFS_H
#define SUPPORT_IMGFS_H

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

/* A 1 x 1 GIF file, which the toolkit writes only from a palette. */
const unsigned char kGIFFile[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

/* A 3 x 2 picture of six colours as a file of the type (GIF: 1 x 1). */
inline std::string pictureFile(wxBitmapType type) {
  if (type == wxBITMAP_TYPE_GIF) {
    return std::string(reinterpret_cast<const char*>(kGIFFile), sizeof(kGIFFile));
  }
  wxImage image(3, 2);
  const unsigned char colours[6][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},
                                       {0, 0, 0},   {255, 255, 255}, {128, 64, 32}};
  for (int i = 0; i < 6; ++i) {
    image.SetRGB(i % 3, i / 3, colours[i][0], colours[i][1], colours[i][2]);
  }
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, type)) << type;
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

/* Whether the bytes read as a picture of the type. */
inline bool isPictureFile(const std::string& bytes, wxBitmapType type) {
  wxLogNull quiet;
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return wxImage(in, type).IsOk();
}

/* Whether the picture is pictureFile's 3 x 2 one; a lossy type keeps only
 * the size. */
inline bool isSamplePicture(const wxImage& picture, wxBitmapType type) {
  if (!picture.IsOk() || picture.GetSize() != wxSize(3, 2)) return false;
  return type == wxBITMAP_TYPE_JPEG ||
         (picture.GetRed(2, 1) == 128 && picture.GetGreen(2, 1) == 64 &&
          picture.GetBlue(2, 1) == 32);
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
