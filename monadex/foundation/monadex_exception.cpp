/*
 * Builds an exception's text from its class, source, line and message, and gives the exception
 * class its default destructor.
 */
#include "monadex/foundation/monadex_exception.h"

#include "monadex/foundation/string_func.h"

MonadexException::~MonadexException() = default;

std::string monadexExceptionText(const char* className, const char* sourceName, int32_t line,
                                 const std::string& message) {
  std::string text(className);
  text += ':';
  text += sourceName;
  text += ':';
  text += long2string(line);
  text += ':';
  text += message;
  return text;
}
