/*
 * The current word-image renderer (renderer_state.h).
 */
#include "renderer_state.h"

#include "font_env.h"

RendererState::RendererState() = default;

RendererState::~RendererState() = default;

FontEnv* CurrentFontEnv() {
  const RendererState* state = RendererState::GetCurrent();
  // The result is also null when a state exists but its renderer is not yet made.
  return state == nullptr ? nullptr : state->m_fontEnv.get();
}
