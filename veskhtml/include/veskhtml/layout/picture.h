// VeskHtmlPicture: one decoded picture, shared by every picture cell (and
// every background) of a page that shows it.
//
// The HTML handler decodes each picture of a page once and hands the same
// picture to every cell that names it, so a page that repeats a picture
// costs its cells, not the picture again.  A picture holds its bitmap as
// loaded (with the image scale as the bitmap's scale factor) and, once a
// cell has to draw it at another size, its pixels, which every such cell
// then samples; nothing of a cell's size is kept.
//
// GUI thread only.
#ifndef VESKHTML_PICTURE_H
#define VESKHTML_PICTURE_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>

class wxFSFile;

class VeskHtmlPicture {
public:
  explicit VeskHtmlPicture(const wxBitmap& bitmap);

  // The first picture of the file, decoded, with that image scale (not
  // positive: 1); null without a file, a stream or a picture that decodes.
  static std::shared_ptr<VeskHtmlPicture> Load(wxFSFile* input, double image_scale);
  // The toolkit's missing-image art, one picture while any cell shows it;
  // null when the toolkit has none.
  static std::shared_ptr<VeskHtmlPicture> Missing();

  const wxBitmap& GetBitmap() const { return m_bitmap; }
  // The bitmap's pixels (a mask made an alpha channel), made at the first
  // call and kept with the picture.
  const wxImage& GetPixels();

private:
  wxBitmap m_bitmap;
  std::unique_ptr<wxImage> m_pixels;
};

#endif
