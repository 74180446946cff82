/*
 * Owning handles for the FreeType and HarfBuzz objects of the word-image
 * renderer, so that every face, font and buffer is released on every path.
 */
#ifndef FONT_HANDLES_H
#define FONT_HANDLES_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct HbFontReleaser {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct HbBufferReleaser {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

typedef std::unique_ptr<FT_FaceRec_, FaceCloser> FaceHandle;
typedef std::unique_ptr<hb_font_t, HbFontReleaser> HbFontHandle;
typedef std::unique_ptr<hb_buffer_t, HbBufferReleaser> HbBufferHandle;

#endif
