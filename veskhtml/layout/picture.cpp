// Decoded pictures shared between cells (picture.h).
#include "veskhtml/layout/picture.h"

#include <wx/artprov.h>
#include <wx/filesys.h>
#include <wx/log.h>

VeskHtmlPicture::VeskHtmlPicture(const wxBitmap& bitmap) : m_bitmap(bitmap) {}

std::shared_ptr<VeskHtmlPicture> VeskHtmlPicture::Load(wxFSFile* input, double image_scale) {
  if (!input || !input->GetStream()) return nullptr;
  if (!(image_scale > 0)) image_scale = 1.0;
  wxLogNull quiet;  // an undecodable picture shows the missing image
  wxImage image;
  if (!image.LoadFile(*input->GetStream(), wxBITMAP_TYPE_ANY)) return nullptr;
  return std::make_shared<VeskHtmlPicture>(wxBitmap(image, -1, image_scale));
}

// Kept only while cells show it: the pixels a scaled stand-in needs are
// made once for all of them.
std::shared_ptr<VeskHtmlPicture> VeskHtmlPicture::Missing() {
  static std::weak_ptr<VeskHtmlPicture> shown;
  std::shared_ptr<VeskHtmlPicture> picture = shown.lock();
  if (picture) return picture;
  const wxBitmap art = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER);
  if (!art.IsOk()) return nullptr;
  picture = std::make_shared<VeskHtmlPicture>(art);
  shown = picture;
  return picture;
}

const wxImage& VeskHtmlPicture::GetPixels() {
  if (!m_pixels) {
    m_pixels.reset(new wxImage(m_bitmap.ConvertToImage()));
    if (m_pixels->HasMask() && !m_pixels->HasAlpha()) m_pixels->InitAlpha();
  }
  return *m_pixels;
}
