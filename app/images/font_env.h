/*
 * FontEnv: the interface of the word-image renderer, which turns a UTF-8
 * word into a picture with a font of the data root, so that word forms
 * look the same on every machine whatever fonts are installed.
 *
 * The application owns one renderer (an FHFontEnv); the image file-system
 * handler calls setFont and then makeImage for every word picture.  The
 * bodies here are the defaults of an interface that renders nothing:
 * addFont and setFont answer false, and makeImage reports "ZR200" on the
 * standard error stream and answers null.
 *
 * Resolutions are in dots per inch; the scale is the display's scale
 * factor (1.0 for 100 %).  Both colours start as (0, 0, 0, 0), the names
 * empty.
 */
#ifndef FONT_ENV_H
#define FONT_ENV_H

#include <cstdint>
#include <memory>
#include <string>

#include "mrd_bitmap.h"
#include "rgba_colour.h"

class FontEnv {
public:
  FontEnv(int32_t xResolution, int32_t yResolution, double scale);
  virtual ~FontEnv();

  FontEnv(const FontEnv&) = delete;
  FontEnv& operator=(const FontEnv&) = delete;

  /* Makes the faces of the font file at path available by name. */
  virtual bool addFont(const std::string& path);
  virtual int getXResolution() const;
  virtual int getYResolution() const;
  /* y resolution x points / 72, truncated. */
  virtual int pointsToPixels(double points) const;
  /* Chooses the font by PostScript name, its size in points, and the
   * language, script and direction of a language tag ("heb", "grc", ...). */
  virtual bool setFont(const std::string& name, double size, const std::string& languageTag);
  virtual void setForegroundColour(const RGBAColour& colour);
  virtual void setBackgroundColour(const RGBAColour& colour);
  /* The text drawn in the current font and colours on a picture of its ink
   * box plus margin pixels on every side; the pixel order is MRDBitmap's.
   * The high-resolution flag is accepted and changes nothing: the glyph
   * size always comes from the font size and the renderer's scale. */
  virtual std::unique_ptr<MRDBitmap> makeImage(const std::string& text, int pixelOrder,
                                               int margin, bool highResolution);

  double getScale() const { return m_scale; }
  const RGBAColour& getForegroundColour() const { return m_foreground; }
  const RGBAColour& getBackgroundColour() const { return m_background; }
  const std::string& getFontName() const { return m_fontName; }
  const std::string& getLanguage() const { return m_language; }

protected:
  int32_t m_xResolution;
  int32_t m_yResolution;
  double m_scale;
  RGBAColour m_foreground;
  RGBAColour m_background;
  std::string m_fontName; /* PostScript name */
  std::string m_language; /* HarfBuzz language text */
};

#endif
