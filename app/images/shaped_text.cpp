/*
 * ShapedText: shaping, ink-box measuring and painting of one word, with
 * the span callbacks of FreeType's anti-aliasing rasteriser.
 */
#include "shaped_text.h"

#include <ft2build.h>
#include FT_OUTLINE_H
#include <hb-ft.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

/* A box in upward pixel coordinates, empty until something widens it;
 * max x is the column after the last span's end. */
struct InkBox {
  int32_t minX = std::numeric_limits<int32_t>::max();
  int32_t minY = std::numeric_limits<int32_t>::max();
  int32_t maxX = std::numeric_limits<int32_t>::min();
  int32_t maxY = std::numeric_limits<int32_t>::min();

  bool isEmpty() const { return maxY < minY; }
  void widenX(int32_t lo, int32_t hi) {
    minX = std::min(minX, lo);
    maxX = std::max(maxX, hi);
  }
  void widenY(int32_t lo, int32_t hi) {
    minY = std::min(minY, lo);
    maxY = std::max(maxY, hi);
  }
  void widen(int32_t x, int32_t y) {
    widenX(x, x);
    widenY(y, y);
  }
  void widen(const InkBox& other, int32_t dx, int32_t dy) {
    widenX(other.minX + dx, other.maxX + dx);
    widenY(other.minY + dy, other.maxY + dy);
  }
};

/* Where paintSpans draws: the glyph origin's column and row in the
 * picture (rows go down, span y goes up). */
struct PaintTarget {
  MRDBitmap* bitmap;
  RGBAColour foreground;
  int32_t column;
  int32_t row;
};

void paintSpans(int y, int count, const FT_Span* spans, void* user) {
  PaintTarget* target = static_cast<PaintTarget*>(user);
  RGBAColour ink = target->foreground;
  for (int i = 0; i < count; ++i) {
    ink.alpha = spans[i].coverage;
    const int32_t column = target->column + spans[i].x;
    for (int32_t j = 0; j < spans[i].len; ++j) {
      target->bitmap->blendPixel(column + j, target->row - y, ink);
    }
  }
}

/* Writes a glyph's diagnostic to the standard output and keeps it, to be
 * written again when the glyph is painted. */
void say(std::string& messages, const char* format, ...) {
  char text[80];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::fputs(text, stdout);
  messages += text;
}

/* On a display of a whole scale of 2 or more the widget shows a picture at
 * that many pixels per page pixel; a picture whose sides and descent are
 * multiples of it fills whole page pixels and is drawn as it is, without
 * resampling.  1 for any other scale. */
int32_t wholePixelScale(double scale) {
  if (!(scale >= 2.0) || scale > 64.0 || scale != static_cast<int32_t>(scale)) return 1;
  return static_cast<int32_t>(scale);
}

/* The smallest multiple of unit not below value (value may be -1). */
int32_t roundUp(int32_t value, int32_t unit) {
  const int32_t rest = ((value % unit) + unit) % unit;
  return rest == 0 ? value : value + unit - rest;
}

}  // namespace

/* The spans of the glyph being measured and their box. */
struct ShapedText::SpanRecorder {
  ShapedText* text;
  InkBox glyph;
};

ShapedText::ShapedText(const std::string& text, int32_t rightToLeft)
    : m_text(text),
      m_glyphCount(0),
      m_glyphInfos(nullptr),
      m_glyphPositions(nullptr),
      m_rightToLeft(rightToLeft),
      m_width(-1),
      m_height(-1),
      m_baseline(-1) {}

void ShapedText::shape(FHFontEnv& renderer) {
  m_face.reset(renderer.openFace());
  if (!m_face) {
    return;
  }
  m_font.reset(hb_ft_font_create(m_face.get(), nullptr));
  m_buffer.reset(hb_buffer_create());
  hb_buffer_t* buffer = m_buffer.get();
  hb_buffer_set_direction(buffer, m_rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, renderer.getScript());
  hb_buffer_set_language(buffer, hb_language_from_string(renderer.getLanguage().c_str(), -1));
  const int length = static_cast<int>(m_text.size());
  hb_buffer_add_utf8(buffer, m_text.data(), length, 0, length);
  hb_shape(m_font.get(), buffer, nullptr, 0);
  m_glyphInfos = hb_buffer_get_glyph_infos(buffer, &m_glyphCount);
  m_glyphPositions = hb_buffer_get_glyph_positions(buffer, nullptr);
  measure();
}

void ShapedText::measureSpans(int y, int count, const FT_Span* spans, void* user) {
  SpanRecorder* recorder = static_cast<SpanRecorder*>(user);
  ShapedText* text = recorder->text;
  recorder->glyph.widenY(y, y);
  for (int i = 0; i < count; ++i) {
    recorder->glyph.widenX(spans[i].x, spans[i].x + spans[i].len);
  }
  const ScanLine line = {y, static_cast<uint32_t>(text->m_spans.size()),
                         static_cast<uint32_t>(count)};
  text->m_lines.push_back(line);
  text->m_spans.insert(text->m_spans.end(), spans, spans + count);
}

/* Loads glyph index of the buffer with the default load flags and
 * rasterises its outline, relative to its origin, into the recorder. */
void ShapedText::rasteriseGlyph(unsigned int index, SpanRecorder& recorder,
                                GlyphRaster& raster) {
  FT_Face face = m_face.get();
  const FT_UInt glyphIndex = m_glyphInfos[index].codepoint;
  FT_Error error = FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT);
  if (error != 0) {
    say(raster.messages, "load %08x failed fterr=%d.\n", glyphIndex, error);
    return;
  }
  const FT_Glyph_Format format = face->glyph->format;
  if (format != FT_GLYPH_FORMAT_OUTLINE) {
    const char tag[5] = {static_cast<char>(format >> 24), static_cast<char>(format >> 16),
                         static_cast<char>(format >> 8), static_cast<char>(format), '\0'};
    say(raster.messages, "glyph->format = %4s\n", tag);
    return;
  }
  raster.outline = true;
  raster.firstLine = static_cast<uint32_t>(m_lines.size());
  FT_Raster_Params params = {};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
  params.gray_spans = measureSpans;
  params.user = &recorder;
  error = FT_Outline_Render(face->glyph->library, &face->glyph->outline, &params);
  if (error != 0) {
    say(raster.messages, "FT_Outline_Render() failed err=%d\n", error);
  }
  raster.lineCount = static_cast<uint32_t>(m_lines.size()) - raster.firstLine;
}

void ShapedText::measure() {
  int32_t penX = 0;
  int32_t penY = 0;
  InkBox ink;
  m_rasters.assign(m_glyphCount, GlyphRaster());
  for (unsigned int i = 0; i < m_glyphCount; ++i) {
    const hb_glyph_position_t& position = m_glyphPositions[i];
    SpanRecorder recorder = {this, InkBox()};
    rasteriseGlyph(i, recorder, m_rasters[i]);
    if (m_rasters[i].outline) {
      const int32_t gx = penX + position.x_offset / 64;
      const int32_t gy = penY + position.y_offset / 64;
      if (recorder.glyph.isEmpty()) {
        ink.widen(gx, gy);
      } else {
        ink.widen(recorder.glyph, gx, gy);
      }
    }
    penX += position.x_advance / 64;
    penY += position.y_advance / 64;
  }
  ink.widen(penX, penY);
  m_width = ink.maxX - ink.minX;
  m_height = ink.maxY - ink.minY;
  m_baseline = HB_DIRECTION_IS_HORIZONTAL(hb_buffer_get_direction(m_buffer.get())) ? ink.maxY
                                                                                   : ink.minX;
}

std::unique_ptr<MRDBitmap> ShapedText::render(const FontEnv& renderer,
                                              const RGBAColour& foreground,
                                              const RGBAColour& background, int32_t pixelOrder,
                                              int32_t margin) {
  /* The rows down to the baseline, the rows below it and the columns, each
   * made up to whole page pixels. */
  const int32_t unit = wholePixelScale(renderer.getScale());
  const int32_t height = m_height + 2 * margin;
  const int32_t above = margin + m_baseline + 1;
  const int32_t below = height - above;
  const int32_t top = roundUp(above, unit) - above;
  const int32_t bottom = roundUp(below, unit) - below;
  std::unique_ptr<MRDBitmap> bitmap(
      new MRDBitmap(roundUp(m_width + 2 * margin, unit), top + height + bottom, pixelOrder,
                    renderer.getXResolution(), renderer.getYResolution()));
  bitmap->setDescent(std::max(below + bottom, 0));
  bitmap->fill(background);
  PaintTarget target = {bitmap.get(), foreground, 0, 0};
  int32_t penColumn = margin;
  int32_t baselineRow = top + margin + m_baseline;
  for (unsigned int i = 0; i < m_glyphCount; ++i) {
    const hb_glyph_position_t& position = m_glyphPositions[i];
    const GlyphRaster& raster = m_rasters[i];
    std::fputs(raster.messages.c_str(), stdout);
    if (raster.outline) {
      target.column = penColumn + position.x_offset / 64;
      target.row = baselineRow - position.y_offset / 64;
      for (uint32_t l = raster.firstLine; l < raster.firstLine + raster.lineCount; ++l) {
        const ScanLine& line = m_lines[l];
        paintSpans(line.y, static_cast<int>(line.count), &m_spans[line.first], &target);
      }
    }
    penColumn += position.x_advance / 64;
    baselineRow -= position.y_advance / 64;
  }
  return bitmap;
}
