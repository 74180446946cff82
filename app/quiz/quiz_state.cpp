/*
 * The current answer counters (quiz_state.h).
 */
#include "quiz_state.h"

MRDAnswerCounters* CurrentAnswerCounters() {
  const QuizState* state = QuizState::GetCurrent();
  return state == nullptr ? nullptr : state->m_answerCounters;
}
