/*
 * The drawings of pictures.h.  Each picture is a function of the canvas
 * scale; the sizes are those the program's layout expects: 32-pixel toolbar
 * buttons on a 44-pixel strip, a 200 x 60 button for a 225-pixel column, a
 * 96-pixel trophy and 64-pixel portraits.
 */
#include "pictures.h"

#include <cmath>
#include <functional>

#include "canvas.h"

namespace {

// Also the dark end of the vertical gradients of the program icon and the Spanish button.
const Colour kNavy = rgb(36, 53, 106); /* the pages' heading colour */
const Colour kToolWhite = rgb(240, 240, 240);
// Black at 35 % opacity, drawn first and shifted down and right so the white shape on top leaves
// it showing only along the offset edges.
const Colour kShadow = rgb(0, 0, 0, 0.35);

// A 16 x 44 tile graded from light grey at the top to dark grey at the bottom; the two one-unit
// lines are filled after the gradient so they cover its first and last rows (y 0 and y 43).
std::string toolbarBackground(double scale) {
  Canvas canvas(16, 44, scale);
  canvas.fill(Path().rectangle(0, 0, 16, 44),
              Paint::vertical(rgb(104, 104, 104), 0, rgb(62, 62, 62), 44));
  canvas.fill(Path().rectangle(0, 0, 16, 1), rgb(140, 140, 140));
  canvas.fill(Path().rectangle(0, 43, 16, 1), rgb(34, 34, 34));
  return canvas.png();
}

/* An arrow pointing left, or mirrored to the right, with a soft shadow. */
std::string arrow(bool right, double scale) {
  Canvas canvas(32, 32, scale);
  // The outline is rebuilt on each call: it is mirrored about x = 32 first and offset second, so
  // the shadow moves right and down for both arrows. For example, the tip (4, 16) of the right
  // arrow becomes (28, 16) and its shadow tip becomes (29, 17.5).
  auto shape = [right](double dx, double dy) {
    std::vector<Point> points = {{4, 16},  {15, 5},  {15, 11}, {27, 11},
                                 {27, 21}, {15, 21}, {15, 27}};
    for (Point& p : points) {
      if (right) p.x = 32 - p.x;
      p.x += dx;
      p.y += dy;
    }
    return Path().polygon(points);
  };
  canvas.fill(shape(1, 1.5), kShadow);
  canvas.fill(shape(0, 0), kToolWhite);
  return canvas.png();
}

std::string home(double scale) {
  Canvas canvas(32, 32, scale);
  // Pass 0 draws the shadow shifted by 1.2 units; pass 1 draws the white house unshifted over it.
  for (int pass = 0; pass < 2; ++pass) {
    const double d = pass == 0 ? 1.2 : 0;
    Path house;
    house.polygon({{3 + d, 16 + d},
                   {16 + d, 4 + d},
                   {29 + d, 16 + d},
                   {25 + d, 16 + d},
                   {25 + d, 28 + d},
                   {7 + d, 28 + d},
                   {7 + d, 16 + d}});
    house.rectangle(13.5 + d, 19 + d, 5, 9); /* the door, a hole */
    // The door is a second outline inside the house's outline; passing true selects even-odd
    // filling, which leaves it as a hole.
    canvas.fill(house, Paint::solid(pass == 0 ? kShadow : kToolWhite), true);
  }
  return canvas.png();
}

/* The letter ñ on a badge in the colours of Spain. */
std::string nunio(const std::string& font, double scale) {
  Canvas canvas(32, 32, scale);
  canvas.fill(Path().roundedRectangle(3, 3, 26, 26, 6), rgb(198, 11, 30));
  canvas.fill(Path().roundedRectangle(5, 5, 22, 22, 4), rgb(170, 21, 27));
  // The text is centred on x = 16 by starting it half its advance width to the left; a width of 12
  // would start it at x = 10.
  const double width = canvas.textWidth("ñ", font, 22);
  canvas.text("ñ", font, 22, 16 - width / 2, 24, rgb(255, 196, 0));
  return canvas.png();
}

std::string programIcon(const std::string& font, double scale) {
  Canvas canvas(32, 32, scale);
  canvas.fill(Path().circle(16.5, 17, 13), kShadow);
  canvas.fill(Path().circle(16, 16, 13), Paint::vertical(rgb(74, 99, 184), 3, kNavy, 29));
  // A band 1.2 wide along the whole circle of radius 12, giving a light ring just inside the blue
  // disc of radius 13.
  canvas.fill(Path().arc(16, 16, 12, 0, 360, 1.2), rgb(255, 255, 255, 0.8));
  const double width = canvas.textWidth("M", font, 16);
  canvas.text("M", font, 16, 16 - width / 2, 22, kToolWhite);
  return canvas.png();
}

/* The front page's way into the Spanish quizzes. */
std::string spanishButton(const std::string& font, double scale) {
  Canvas canvas(200, 60, scale);
  // This draw order makes the button: a shadow offset by (1, 3), then the blue body, then a white
  // gloss on the upper half fading from 28 % to 4 % opacity.
  canvas.fill(Path().roundedRectangle(2, 4, 196, 54, 14), rgb(0, 0, 0, 0.25));
  canvas.fill(Path().roundedRectangle(1, 1, 196, 54, 14),
              Paint::vertical(rgb(84, 114, 204), 1, kNavy, 55));
  canvas.fill(Path().roundedRectangle(4, 3, 190, 24, 11),
              Paint::vertical(rgb(255, 255, 255, 0.28), 3, rgb(255, 255, 255, 0.04), 27));
  /* the flag: red, yellow twice as high, red */
  canvas.fill(Path().roundedRectangle(18, 15, 42, 28, 3), rgb(0, 0, 0, 0.3));
  // The three stripes are 7, 14 and 7 units high, from y 13 to 41; the shadow above sits 1 right
  // and 2 down from them.
  canvas.fill(Path().rectangle(17, 13, 42, 7), rgb(198, 11, 30));
  canvas.fill(Path().rectangle(17, 20, 42, 14), rgb(255, 196, 0));
  canvas.fill(Path().rectangle(17, 34, 42, 7), rgb(198, 11, 30));
  const double width = canvas.textWidth("Spanish", font, 24);
  // The label's middle lands at x = 130, whatever the font's width.
  canvas.text("Spanish", font, 24, 130 - width / 2, 37, rgb(255, 255, 255));
  return canvas.png();
}

std::string trophy(double scale) {
  Canvas canvas(96, 96, scale);
  const Paint gold = Paint::vertical(rgb(255, 226, 110), 10, rgb(196, 142, 16), 86);
  const Colour dark_gold = rgb(160, 112, 10);
  /* handles behind the cup */
  canvas.fill(Path().arc(24, 32, 12, 90, 270, 5), dark_gold);
  canvas.fill(Path().arc(72, 32, 12, -90, 90, 5), dark_gold);
  /* the bowl, its rim, the stem and the two-step base */
  std::vector<Point> bowl = {{22, 14}, {74, 14}};
  // Begins at the rim's two corners. It then walks 25 points along the lower half of an ellipse 26
  // wide and 36 deep, from (74, 14) through (48, 50) at step 12 to (22, 14).
  for (int step = 0; step <= 24; ++step) {
    const double angle = step * 3.14159265358979323846 / 24;
    bowl.push_back({48 + 26 * std::cos(angle), 14 + 36 * std::sin(angle)});
  }
  canvas.fill(Path().polygon(bowl), gold);
  // A lighter ellipse with a smaller dark one on top, so that the rim shows as a ring around the
  // cup's inside.
  canvas.fill(Path().ellipse(48, 14, 26, 5), rgb(255, 236, 150));
  canvas.fill(Path().ellipse(48, 14, 22, 3.5), dark_gold);
  // The stem starts at y 49, above the bowl's lowest point at y 50, so no gap shows; it ends where
  // the base begins at y 68.
  canvas.fill(Path().polygon({{43, 49}, {53, 49}, {51, 68}, {45, 68}}), gold);
  canvas.fill(Path().roundedRectangle(33, 68, 30, 8, 2), gold);
  canvas.fill(Path().roundedRectangle(27, 76, 42, 10, 2),
              Paint::vertical(rgb(120, 80, 40), 76, rgb(80, 52, 26), 86));
  /* a star on the bowl */
  std::vector<Point> star;
  // Ten points 36 degrees apart alternate between radius 9 and 3.8. The first, at -90 degrees,
  // points straight up, at (48, 22).
  for (int k = 0; k < 10; ++k) {
    const double angle = (-90 + k * 36) * 3.14159265358979323846 / 180;
    const double r = k % 2 == 0 ? 9 : 3.8;
    star.push_back({48 + r * std::cos(angle), 31 + r * std::sin(angle)});
  }
  canvas.fill(Path().polygon(star), rgb(255, 255, 255, 0.9));
  return canvas.png();
}

/* One of four simple drawn faces; nobody in particular. */
struct Portrait {
  Colour background;
  Colour skin;
  Colour hair;
  Colour shirt;
  // The switch below handles 0 to 2 explicitly; style 3 and any other value take its default hair.
  int style; /* 0 short hair, 1 long hair, 2 bald with a beard, 3 hair in a bun */
};

// Later fills cover earlier ones. The order is background, hair behind the head, shirt, neck,
// face, front hair, then eyes and mouth.
std::string portrait(const Portrait& p, double scale) {
  Canvas canvas(64, 64, scale);
  canvas.fill(Path().roundedRectangle(0, 0, 64, 64, 10), p.background);
  if (p.style == 1)
    canvas.fill(Path().roundedRectangle(17, 16, 30, 34, 12), p.hair); /* hair behind */
  if (p.style == 3) canvas.fill(Path().circle(32, 11, 7), p.hair);    /* the bun */
  // The centre lies below the 64-unit canvas, so only the top of the ellipse shows, as shoulders.
  canvas.fill(Path().ellipse(32, 66, 24, 16), p.shirt);
  canvas.fill(Path().rectangle(28, 40, 8, 10), p.skin);
  canvas.fill(Path().ellipse(32, 30, 12, 14), p.skin);
  switch (p.style) {
    case 0:
      canvas.fill(Path().polygon({{19, 28},
                                  {20, 19},
                                  {27, 14},
                                  {38, 14},
                                  {44, 19},
                                  {45, 28},
                                  {41, 21},
                                  {24, 21}}),
                  p.hair);
      break;
    case 1:
      canvas.fill(Path().polygon({{19, 30},
                                  {21, 19},
                                  {32, 14},
                                  {43, 19},
                                  {45, 30},
                                  {40, 22},
                                  {32, 20},
                                  {24, 22}}),
                  p.hair);
      break;
    case 2:
      // Two side tufts on one path, then a beard around the chin.
      canvas.fill(Path()
                      .polygon({{19, 33}, {19, 25}, {23, 19}, {25, 25}, {22, 33}})
                      .polygon({{45, 33}, {45, 25}, {41, 19}, {39, 25}, {42, 33}}),
                  p.hair);
      canvas.fill(Path().polygon(
                      {{20, 31}, {25, 40}, {32, 45}, {39, 40}, {44, 31}, {40, 38}, {24, 38}}),
                  p.hair);
      break;
    default:
      canvas.fill(Path().polygon(
                      {{20, 28}, {21, 20}, {32, 15}, {43, 20}, {44, 28}, {40, 21}, {24, 21}}),
                  p.hair);
      break;
  }
  const Colour ink = rgb(50, 40, 40);
  canvas.fill(Path().circle(27.5, 29, 1.6).circle(36.5, 29, 1.6), ink);
  // An arc from 30 to 150 degrees with y downwards is the lower part of the circle: a smile from y
  // 35 to 38.
  canvas.fill(Path().arc(32, 32, 6, 30, 150, 1.4), ink);
  return canvas.png();
}

}  // namespace

// once draws at scale 1; twice adds a second picture at scale 2, named with "@2x". The list keeps
// the order of the calls.
std::vector<DrawnPicture> drawPictures(const std::string& boldFont) {
  std::vector<DrawnPicture> pictures;
  // std::function lets both the plain drawing functions and the lambdas that bind their extra
  // arguments be passed.
  auto once = [&](const std::string& name, const std::function<std::string(double)>& draw) {
    pictures.push_back(DrawnPicture{name, draw(1)});
  };
  auto twice = [&](const std::string& name, const std::function<std::string(double)>& draw) {
    pictures.push_back(DrawnPicture{name, draw(1)});
    pictures.push_back(DrawnPicture{name + "@2x", draw(2)});
  };
  once("toolbar_background.png", toolbarBackground);
  once("left_arrow.png", [](double s) { return arrow(false, s); });
  once("right_arrow.png", [](double s) { return arrow(true, s); });
  once("home.png", home);
  once("nunio.png", [&](double s) { return nunio(boldFont, s); });
  once("toolbar_program_icon.png", [&](double s) { return programIcon(boldFont, s); });
  twice("Button-Spanish.png", [&](double s) { return spanishButton(boldFont, s); });
  twice("trophy.png", trophy);
  const Portrait portraits[4] = {
      {rgb(170, 200, 235), rgb(241, 194, 160), rgb(110, 70, 40), rgb(60, 90, 160), 0},
      {rgb(180, 225, 180), rgb(224, 172, 130), rgb(40, 30, 30), rgb(170, 60, 80), 1},
      {rgb(245, 210, 160), rgb(236, 188, 150), rgb(200, 200, 205), rgb(90, 110, 80), 2},
      {rgb(215, 190, 235), rgb(150, 100, 70), rgb(30, 20, 20), rgb(230, 150, 40), 3}};
  // The lambda holds i by reference, but twice calls it before the next iteration, so each
  // portrait draws from its own entry; they are named Portrait-1 to Portrait-4.
  for (int i = 0; i < 4; ++i) {
    twice("Portrait-" + std::to_string(i + 1) + ".png",
          [&](double s) { return portrait(portraits[i], s); });
  }
  return pictures;
}
