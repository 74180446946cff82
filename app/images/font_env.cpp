/*
 * The default bodies of the renderer interface.
 */
#include "font_env.h"

#include <cstdio>

FontEnv::FontEnv(int32_t xResolution, int32_t yResolution, double scale)
    : m_xResolution(xResolution), m_yResolution(yResolution), m_scale(scale) {}

FontEnv::~FontEnv() {}

bool FontEnv::addFont(const std::string&) { return false; }

int FontEnv::getXResolution() const { return m_xResolution; }

int FontEnv::getYResolution() const { return m_yResolution; }

int FontEnv::pointsToPixels(double points) const {
  // Only the y resolution is used: 12 points at 96 dpi gives 16, and 10 points gives 13.33,
  // truncated to 13.
  return static_cast<int>(m_yResolution * points / 72);
}

bool FontEnv::setFont(const std::string&, double, const std::string&) { return false; }

void FontEnv::setForegroundColour(const RGBAColour& colour) { m_foreground = colour; }

void FontEnv::setBackgroundColour(const RGBAColour& colour) { m_background = colour; }

std::unique_ptr<MRDBitmap> FontEnv::makeImage(const std::string&, int, int, bool) {
  // This is reached only through a renderer that does not override makeImage, and the caller
  // receives null.
  std::fputs("ZR200: Error: FontEnv::makeImage() called.\n", stderr);
  return nullptr;
}
