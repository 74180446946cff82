/*
 * RendererState: the word-image renderer the program draws with.
 *
 * The application's state (mrd_app_state.h) is a RendererState and makes
 * itself current for its whole life; tests construct one of their own.
 * Destroying it deletes the renderer.
 */
#ifndef RENDERER_STATE_H
#define RENDERER_STATE_H

#include <memory>

#include "current_instance.h"

class FontEnv;

class RendererState : public CurrentInstance<RendererState> {
public:
  RendererState();
  ~RendererState();

  /* The word-image renderer; made during start-up (and remade for the
   * screen's resolution), deleted at shut-down after the fonts. */
  std::unique_ptr<FontEnv> m_fontEnv;
};

/* The current renderer; null before start-up has made it. */
FontEnv* CurrentFontEnv();

#endif
