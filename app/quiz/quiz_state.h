/*
 * QuizState: the answer counters, sound and sound setting that the quiz
 * pages read and update.
 *
 * The application's state (mrd_app_state.h) is a QuizState and makes
 * itself current for its whole life; tests construct one of their own.
 * The counters belong to the main window (or a test), which sets them
 * while they live and clears them before they go.
 */
#ifndef QUIZ_STATE_H
#define QUIZ_STATE_H

#include "current_instance.h"

class MRDAnswerCounters;

class QuizState : public CurrentInstance<QuizState> {
public:
  /* The answer counters, not owned; null while nobody has set them. */
  MRDAnswerCounters* m_answerCounters = nullptr;
};

/* The current answer counters; null while none are set. */
MRDAnswerCounters* CurrentAnswerCounters();

#endif
