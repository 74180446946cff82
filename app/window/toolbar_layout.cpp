/*
 * The toolbar's geometry (toolbar_layout.h).
 */
#include "toolbar_layout.h"

#include <algorithm>
#include <cassert>

// Works in two passes over the same list: the first adds up the room the fixed tools need, and the
// second places each shown tool at the running x. For example, take margin 4, spacing 2, and tools
// A (width 20), a stretchable space and B (width 30), with a client width of 100. The fixed room
// is 8+22+32 = 62 and the stretch is 38, so A sits at 4, the space runs from 26 to 64, and B sits
// at 64.
std::vector<ToolPlace> layoutTools(const std::vector<ToolExtent>& tools, int margin,
                                   int spacing, int client_width, int background_height) {
  std::vector<ToolPlace> places(tools.size());
  int fixed_length = 2 * margin;
  int spaces = 0;
  for (const ToolExtent& tool : tools) {
    if (!tool.shown) continue;
    if (tool.style == kToolStretchableSpace) {
      ++spaces;
    } else {
      fixed_length += tool.width + spacing;
    }
  }
  // Integer division means 39 pixels of room over 2 spaces gives each space 19, and the last pixel
  // stays unused.
  const int stretch = spaces == 0 ? 0 : std::max(0, (client_width - fixed_length) / spaces);

  int x = margin;
  for (size_t i = 0; i < tools.size(); ++i) {
    const ToolExtent& tool = tools[i];
    if (!tool.shown) continue;
    ToolPlace& place = places[i];
    const bool space = tool.style == kToolStretchableSpace;
    place.x = x;
    place.width = space ? stretch : tool.width;
    const int centred = (background_height - (space ? 0 : tool.height)) / 2;
    place.y = tool.style == kToolControl ? centred : std::max(0, centred);
    x += place.width + (space ? 0 : spacing);
  }
  return places;
}

int hitTool(const std::vector<ToolExtent>& tools, const std::vector<ToolPlace>& places,
            int x) {
  assert(tools.size() == places.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    if (!tools[i].shown) continue;
    // Both edges count, so where a space's right edge meets the next tool's x, the earlier tool in
    // the list wins.
    if (places[i].x <= x && x <= places[i].x + places[i].width) return static_cast<int>(i);
  }
  return -1;
}
