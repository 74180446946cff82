/*
 * The toolbar's geometry without a window: where the tools go, how the
 * stretchable spaces share the room, vertical centring, hidden tools, and
 * which tool a click hits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolbar_layout.h"

namespace {

ToolExtent button(int width, int height = 24) { return {kToolButton, true, width, height}; }
ToolExtent space() { return {kToolStretchableSpace, true, 0, 0}; }
ToolExtent hidden(ToolExtent tool) {
  tool.shown = false;
  return tool;
}

std::vector<int> xs(const std::vector<ToolPlace>& places) {
  std::vector<int> result;
  for (const ToolPlace& place : places) result.push_back(place.x);
  return result;
}

/* Four 24-pixel buttons, a stretchable space and one more button, as the
 * main window has them. */
const std::vector<ToolExtent> kMainTools = {button(24), button(24), button(24),
                                            button(24), space(),    button(24)};

TEST(ToolbarLayout, TheSpacePushesTheLastToolToTheRightEnd) {
  /* Fixed length 2 x 4 + 5 x (24 + 2) = 138: the space gets 600 - 138. */
  const std::vector<ToolPlace> places = layoutTools(kMainTools, 4, 2, 600, 32);
  EXPECT_EQ(xs(places), (std::vector<int>{4, 30, 56, 82, 108, 570}));
  EXPECT_EQ(places[4].width, 462);
  for (int width : {200, 601, 1020, 1500}) {
    const std::vector<ToolPlace> wide = layoutTools(kMainTools, 4, 2, width, 32);
    EXPECT_EQ(wide[5].x + 24 + 2 + 4, width) << width;
  }
  /* Too narrow: the space shrinks to nothing, never below. */
  const std::vector<ToolPlace> narrow = layoutTools(kMainTools, 4, 2, 100, 32);
  EXPECT_EQ(narrow[4].width, 0);
  EXPECT_EQ(narrow[5].x, 108);
}

TEST(ToolbarLayout, SpacesShareTheRoomTruncating) {
  const std::vector<ToolExtent> tools = {space(), button(10), space()};
  /* 2 x 4 + 12 = 20 fixed; 101 - 20 = 81 shared by two: 40 each. */
  const std::vector<ToolPlace> places = layoutTools(tools, 4, 2, 101, 32);
  EXPECT_EQ(xs(places), (std::vector<int>{4, 44, 56}));
  EXPECT_EQ(places[0].width, 40);
  EXPECT_EQ(places[2].width, 40);
}

TEST(ToolbarLayout, HiddenToolsTakeNoRoom) {
  const std::vector<ToolExtent> tools = {button(24), hidden(button(30)), button(24),
                                         space(),    hidden(space()),    button(24)};
  const std::vector<ToolPlace> places = layoutTools(tools, 4, 2, 300, 32);
  EXPECT_EQ(xs(places), (std::vector<int>{4, 0, 30, 56, 0, 270}));
  /* Only one space shares the room. */
  EXPECT_EQ(places[3].width, 300 - (8 + 3 * 26));
}

TEST(ToolbarLayout, ToolsAreCentredOnTheBackgroundButNeverAboveTheTop) {
  struct Case {
    ToolExtent tool;
    int backgroundHeight;
    int y;
  } const cases[] = {
      {button(24, 24), 32, 4},
      {button(24, 40), 32, 0},
      {button(24, 25), 32, 3}, /* truncating */
      {{kToolControl, true, 50, 40}, 32, -4},
      {button(24, 24), 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<ToolPlace> places = layoutTools({c.tool}, 4, 2, 300, c.backgroundHeight);
    EXPECT_EQ(places[0].y, c.y) << c.tool.height << " on " << c.backgroundHeight;
  }
}

TEST(ToolbarLayout, AClickHitsAToolFromEdgeToEdge) {
  const std::vector<ToolPlace> places = layoutTools(kMainTools, 4, 2, 600, 32);
  struct Case {
    int x;
    int tool;
  } const cases[] = {{3, -1},  {4, 0},   {28, 0},   {29, -1}, {30, 1}, {54, 1},
                     {82, 3},  {106, 3}, {107, -1}, {108, 4}, /* the space is a tool too */
                     {570, 4}, /* the space's right edge comes first */
                     {571, 5}, {594, 5}, {595, -1}, {-5, -1}};
  for (const Case& c : cases) EXPECT_EQ(hitTool(kMainTools, places, c.x), c.tool) << c.x;

  /* A hidden tool is never hit; the click falls through to what is there. */
  std::vector<ToolExtent> tools = kMainTools;
  tools[1].shown = false;
  const std::vector<ToolPlace> without = layoutTools(tools, 4, 2, 600, 32);
  EXPECT_EQ(hitTool(tools, without, 30), 2);
}

}  // namespace
