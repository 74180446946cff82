/*
 * The one exception class of the engine, and its subclasses.
 *
 * Most texts are "prefixed": the class name, the source file's name (a fixed
 * name per file, without directory or extension), the line of the throw and
 * the message, joined by colons.  MONADEX_THROW builds that text.  A few
 * classes carry a fixed text instead.
 */
#ifndef MONADEX_EXCEPTION_H
#define MONADEX_EXCEPTION_H

#include <cstdint>
#include <string>

class MonadexException {
public:
  explicit MonadexException(const std::string& text) : m_message(text) {}
  MonadexException(const MonadexException& other) = default;
  virtual ~MonadexException();

  const std::string& text() const { return m_message; }

private:
  std::string m_message;
};

/* Builds the prefixed text "<className>:<sourceName>:<line>:<message>". */
std::string monadexExceptionText(const char* className, const char* sourceName, int32_t line,
                                 const std::string& message);

/* Throws ExceptionClass with the prefixed text; sourceName is the fixed name
 * of the file in which the throw stands, such as "monads". */
#define MONADEX_THROW(ExceptionClass, sourceName, message) \
  throw ExceptionClass(                                    \
      monadexExceptionText(#ExceptionClass, (sourceName), __LINE__, (message)))

class BadMonadsException : public MonadexException {
public:
  using MonadexException::MonadexException;
};

class TableException : public MonadexException {
public:
  using MonadexException::MonadexException;
};

class TableRowException : public TableException {
public:
  using TableException::TableException;
};

class TableColumnException : public TableException {
public:
  TableColumnException() : TableException("A Table column exception occurred.") {}
};

/* Never thrown by itself: the name under which OmfDBDBError is caught. */
class OmfDBException : public MonadexException {
public:
  using MonadexException::MonadexException;
};

class OmfDBDBError : public OmfDBException {
public:
  OmfDBDBError() : OmfDBException("A OmfDBDBError occurred.") {}
  explicit OmfDBDBError(const std::string& message) : OmfDBException(message) {}
};

class OmfNULLValueException : public MonadexException {
public:
  OmfNULLValueException()
      : MonadexException("A OmfNULLValueException occurred: "
                         "A NULL value was received from the backend.") {}
};

#endif
