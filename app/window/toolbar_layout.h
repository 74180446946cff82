/*
 * Where the tools of the owner-drawn toolbar go, and which tool a click
 * hits: the toolbar's geometry without a window.
 *
 * Tools sit in one row in adding order, from the margin on; every tool
 * but a stretchable space is followed by the spacing, and the margin is
 * counted again after the last.  The room that is left is shared equally
 * by the stretchable spaces (truncating; never below 0).  Each tool is
 * centred vertically on the background picture's height, but never above
 * the top (controls are centred without that limit).  Hidden tools take
 * no room and are never hit.  A click hits a tool from its left edge to
 * its right edge, both included; only x counts.
 *
 * MyStyledToolBar (styled_toolbar.h) lays its tools out and hit-tests its
 * clicks with these functions.
 */
#ifndef TOOLBAR_LAYOUT_H
#define TOOLBAR_LAYOUT_H

#include <vector>

/* The kinds of tool (the toolkit's wxTOOL_STYLE_* values, and 100). */
enum eToolStyle {
  kToolButton = 1,
  kToolSeparator = 2,
  kToolControl = 3,
  kToolStretchableSpace = 100
};

/* What the layout needs of a tool: its kind, whether it is shown, and its
 * size (a control's: the larger of its current and best sizes; a
 * stretchable space's is taken from the layout). */
struct ToolExtent {
  int style;
  bool shown;
  int width;
  int height;
};

/* Where the layout puts a tool; a stretchable space's width is its
 * stretch.  Hidden tools keep zeros. */
struct ToolPlace {
  int x = 0;
  int y = 0;
  int width = 0;
};

std::vector<ToolPlace> layoutTools(const std::vector<ToolExtent>& tools, int margin,
                                   int spacing, int client_width, int background_height);

/* The first shown tool whose span holds x; -1 for none. */
int hitTool(const std::vector<ToolExtent>& tools, const std::vector<ToolPlace>& places, int x);

#endif
