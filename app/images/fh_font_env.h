/*
 * FHFontEnv: the word-image renderer over FreeType and HarfBuzz.
 *
 * addFont files every face of a font file under its PostScript name (the
 * first record filed under a name stays); setFont picks a face by that
 * name.  makeImage opens the face anew for every picture at the current
 * size, scale and resolutions, shapes the text with HarfBuzz and paints it
 * with FreeType's anti-aliasing rasteriser (see ShapedText).
 *
 * A face is usable only with a Unicode character map, platform and
 * encoding (0, 3) or (3, 1), the first such in the face's order.
 *
 * setFont takes the language, script and direction of its tag even when no
 * face carries the name; the font and size then stay as they were, so the
 * next picture is drawn with the previous font.
 */
#ifndef FH_FONT_ENV_H
#define FH_FONT_ENV_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "font_env.h"

/* Where a face lives; a name without a record reads as "", "", -1. */
struct FontRecord {
  std::string path;
  std::string postScriptName;
  int32_t faceIndex;

  FontRecord() : faceIndex(-1) {}
  FontRecord(const std::string& p, const std::string& name, int32_t index)
      : path(p), postScriptName(name), faceIndex(index) {}
};

/* Makes the face's first character map of platform and encoding (0, 3) or
 * (3, 1) its current one; false when it has none. */
bool selectUnicodeCharmap(FT_Face face);

class FHFontEnv : public FontEnv {
public:
  FHFontEnv(int32_t xResolution, int32_t yResolution, double scale);
  ~FHFontEnv() override;

  /* False when the file does not open as a font; faces that fail to open,
   * have no Unicode map or no PostScript name are skipped. */
  bool addFont(const std::string& path) override;
  bool setFont(const std::string& name, double size, const std::string& languageTag) override;
  std::unique_ptr<MRDBitmap> makeImage(const std::string& text, int pixelOrder, int margin,
                                       bool highResolution) override;

  /* A new face of the current font, sized to size x 64 x scale (26.6,
   * truncated) at the renderer's resolutions, with its Unicode map
   * selected; the caller releases it with FT_Done_Face.  Null on any
   * failure. */
  virtual FT_Face openFace();
  virtual hb_script_t getScript() const;
  virtual void addFontRecord(const FontRecord& record);
  virtual FontRecord getFontRecord(const std::string& name) const;

  double getSize() const { return m_size; }
  /* 1 right-to-left, 0 left-to-right. */
  int32_t getRightToLeft() const { return m_rightToLeft; }

private:
  double m_size;
  std::map<std::string, FontRecord> m_fonts;
  FT_Library m_library;
  hb_script_t m_script;
  int32_t m_rightToLeft;
};

#endif
