/*
 * Checking the text of a MonadexException: "MonadexException:<source>:
 * <line>:" and the message, where the line is whatever line threw.
 */
#ifndef SUPPORT_EXCEPTION_H
#define SUPPORT_EXCEPTION_H

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "monadex/foundation/monadex_exception.h"

/* The message of the MonadexException that action throws, once its prefix
 * "MonadexException:<source>:<line>:" is checked. */
inline std::string thrownMessage(const std::string& source,
                                 const std::function<void()>& action) {
  try {
    action();
  } catch (const MonadexException& e) {
    const std::string prefix = "MonadexException:" + source + ":";
    const std::string& text = e.text();
    size_t end = prefix.size();
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    if (text.compare(0, prefix.size(), prefix) != 0 || end == prefix.size() ||
        end >= text.size() || text[end] != ':') {
      return "(unexpected text) " + text;
    }
    return text.substr(end + 1);
  }
  return "(nothing thrown)";
}

/* "MonadexException:<source>:<line>:" followed by message. */
inline void expectException(const MonadexException& e, const std::string& source,
                            const std::string& message) {
  const std::string& text = e.text();
  EXPECT_EQ(text.rfind("MonadexException:" + source + ":", 0), 0u) << text;
  ASSERT_GE(text.size(), message.size());
  EXPECT_EQ(text.substr(text.size() - message.size()), message) << text;
}

#endif
