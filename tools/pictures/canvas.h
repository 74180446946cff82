/*
 * A small drawing surface for the pictures the build makes: filled shapes
 * with smooth edges, flat or vertically graded colour, and text set with
 * FreeType, written out as PNG.
 *
 * Coordinates are logical units with y downwards; a canvas of scale 2
 * draws the same picture at twice the pixels (the "@2x" variants).  Edges
 * are smoothed by 4 x 4 samples per pixel.  Drawing is plain arithmetic on
 * the same inputs, so a picture comes out the same byte for byte every time.
 */
#ifndef CANVAS_H
#define CANVAS_H

#include <string>
#include <vector>

struct Point {
  double x;
  double y;
};

/* Components from 0 to 1, not premultiplied. */
struct Colour {
  double r;
  double g;
  double b;
  double a;
};

Colour rgb(int red, int green, int blue, double alpha = 1.0);

/* Closed outlines; filled by the non-zero winding rule unless the fill asks
 * for even-odd (which makes holes of inner outlines). */
class Path {
public:
  Path& polygon(const std::vector<Point>& points);
  Path& rectangle(double x, double y, double width, double height);
  Path& roundedRectangle(double x, double y, double width, double height, double radius);
  Path& ellipse(double cx, double cy, double rx, double ry);
  Path& circle(double cx, double cy, double r) { return ellipse(cx, cy, r, r); }
  /* A band of the given width along an arc of the circle, from one angle to
   * another (degrees, clockwise from the positive x axis on screen). */
  Path& arc(double cx, double cy, double r, double from, double to, double width);
  /* A straight stroke with round ends. */
  Path& stroke(Point a, Point b, double width);

  const std::vector<std::vector<Point>>& outlines() const { return m_outlines; }

private:
  std::vector<std::vector<Point>> m_outlines;
};

/* One colour, or a vertical gradient between two y positions. */
struct Paint {
  Colour top;
  Colour bottom;
  double y0 = 0;
  double y1 = 0;

  static Paint solid(const Colour& colour) { return Paint{colour, colour, 0, 0}; }
  static Paint vertical(const Colour& top, double y0, const Colour& bottom, double y1) {
    return Paint{top, bottom, y0, y1};
  }
  Colour at(double y) const;
};

class Canvas {
public:
  Canvas(int width, int height, double scale);

  void fill(const Path& path, const Paint& paint, bool evenOdd = false);
  void fill(const Path& path, const Colour& colour) { fill(path, Paint::solid(colour)); }

  /* Sets text in the font file, size in logical pixels, the left end of its
   * baseline at (x, y). */
  void text(const std::string& utf8, const std::string& fontFile, double size, double x,
            double y, const Colour& colour);
  /* The advance width of the text in logical units. */
  double textWidth(const std::string& utf8, const std::string& fontFile, double size) const;

  std::string png() const;

private:
  void blend(int x, int y, const Colour& colour, double coverage);

  int m_width; /* pixels */
  int m_height;
  double m_scale;
  std::vector<double> m_pixels; /* premultiplied RGBA */
};

#endif
