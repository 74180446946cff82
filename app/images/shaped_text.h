/*
 * ShapedText: the work of one word picture.  shape opens the renderer's
 * face, shapes the text with HarfBuzz and measures its ink box; render
 * paints the glyphs onto a picture of that box plus a margin.  The face,
 * the HarfBuzz font and the buffer belong to it and go with it.
 *
 * Measuring rasterises every glyph outline with FreeType's anti-aliasing
 * rasteriser in direct mode: the coverage spans reach a callback, with no
 * target bitmap and no clipping.  The spans are kept, and painting blends
 * them into the picture, so that each glyph is loaded (and hinted) and
 * rasterised once.  Offsets and advances,
 * 26.6 values, are divided by 64 truncating toward zero, each glyph's on
 * its own.  The ink box covers every span and the final pen position; a
 * glyph without spans (a blank) counts by its origin.  The picture is not shifted by the box's
 * left edge: the first glyph's origin lies at the margin, and ink that reaches outside the
 * picture is clamped onto its edge.
 *
 * A glyph that fails to load or is not an outline is skipped with a
 * message on the standard output, written when the word is measured and
 * again when it is painted; the rest of the word is drawn.  Without
 * a face nothing is measured: width, height and baseline stay -1 and the
 * picture is (2 x margin - 1) pixels square, background only.
 *
 * The picture knows its descent, the rows below the baseline.  For a
 * display of a whole scale n of 2 or more (the renderer's scale) the
 * picture's width, its rows down to the baseline and its descent are made
 * multiples of n with background on the right, at the top and at the
 * bottom, so that it covers whole page pixels.
 */
#ifndef SHAPED_TEXT_H
#define SHAPED_TEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fh_font_env.h"
#include "font_handles.h"
#include "mrd_bitmap.h"
#include "rgba_colour.h"

class ShapedText {
public:
  /* rightToLeft: 1 shapes right-to-left, 0 left-to-right. */
  ShapedText(const std::string& text, int32_t rightToLeft);

  ShapedText(const ShapedText&) = delete;
  ShapedText& operator=(const ShapedText&) = delete;

  void shape(FHFontEnv& renderer);
  /* A new picture, filled with background, glyphs in foreground. */
  std::unique_ptr<MRDBitmap> render(const FontEnv& renderer, const RGBAColour& foreground,
                                    const RGBAColour& background, int32_t pixelOrder,
                                    int32_t margin);

  /* Null until shaped. */
  const hb_buffer_t* getBuffer() const { return m_buffer.get(); }
  unsigned int getGlyphCount() const { return m_glyphCount; }
  const hb_glyph_info_t* getGlyphInfos() const { return m_glyphInfos; }
  const hb_glyph_position_t* getGlyphPositions() const { return m_glyphPositions; }
  int32_t getWidth() const { return m_width; }
  int32_t getHeight() const { return m_height; }
  int32_t getBaseline() const { return m_baseline; }

private:
  /* One scan line of a glyph's coverage: count spans from first on. */
  struct ScanLine {
    int y;
    uint32_t first;
    uint32_t count;
  };
  /* What measuring a glyph leaves for painting it: its scan lines, whether
   * it was an outline, and the diagnostics written for it. */
  struct GlyphRaster {
    uint32_t firstLine = 0;
    uint32_t lineCount = 0;
    bool outline = false;
    std::string messages;
  };
  struct SpanRecorder;

  static void measureSpans(int y, int count, const FT_Span* spans, void* user);
  void measure();
  void rasteriseGlyph(unsigned int index, SpanRecorder& recorder, GlyphRaster& raster);

  std::string m_text;
  /* Released in the reverse order: buffer, font, then the face under it. */
  FaceHandle m_face;
  HbFontHandle m_font;
  HbBufferHandle m_buffer;
  unsigned int m_glyphCount;
  hb_glyph_info_t* m_glyphInfos;         /* owned by m_buffer */
  hb_glyph_position_t* m_glyphPositions; /* owned by m_buffer */
  int32_t m_rightToLeft;
  int32_t m_width;
  int32_t m_height;
  int32_t m_baseline;
  /* The coverage of every glyph, recorded while measuring. */
  std::vector<GlyphRaster> m_rasters;
  std::vector<ScanLine> m_lines;
  std::vector<FT_Span> m_spans;
};

#endif
