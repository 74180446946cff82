/*
 * The quiz model's random choice: the order of a quiz's questions and the
 * wrong answers a multiple-choice question offers.
 *
 * Both draw from the runtime library's rand(), which the application seeds
 * once from the clock at start-up; tests seed it themselves.  Nothing else
 * in the program draws from it.
 */
#ifndef QUIZ_RANDOM_H
#define QUIZ_RANDOM_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/* rand() modulo n, for n of at least 1: 0 to n - 1. */
int32_t randomIndex(int32_t n);

/* Shuffles the elements in place: for every position i from 1 on, the
 * element swaps places with the one at randomIndex(i + 1) when that is
 * another position.  Every order is about equally likely. */
template <typename T>
void shuffleList(std::vector<T>& elements) {
  for (size_t i = 1; i < elements.size(); ++i) {
    const size_t j = static_cast<size_t>(randomIndex(static_cast<int32_t>(i + 1)));
    if (j != i) std::swap(elements[i], elements[j]);
  }
}

#endif
