/*
 * The backend connection: the one road from the database layer to an SQL
 * library.
 *
 * Every OmfDB owns one connection and runs all of its SQL text through it:
 * commands, queries whose rows it steps through column by column, and at
 * most one transaction at a time.  Failures answer false and append a text
 * to the connection's local error text (the connection adds no separator;
 * a text carries its own newline where it needs one); only the database
 * layer empties that text.
 */
#ifndef OMF_CONNECTION_H
#define OMF_CONNECTION_H

#include <cstdint>
#include <string>

class OmfConnection {
public:
  OmfConnection() = default;
  OmfConnection(const OmfConnection&) = delete;
  OmfConnection& operator=(const OmfConnection&) = delete;
  virtual ~OmfConnection();

  /* The virtual operations keep this order; backends rely on it. */
  virtual bool connectionOk() = 0;
  virtual bool execSelect(const std::string& query) = 0;
  virtual bool execCommand(const std::string& query) = 0;
  virtual bool errorMessage(std::string& remote_error) = 0;
  virtual bool beginTransaction() = 0;
  virtual bool commitTransaction() = 0;
  virtual bool abortTransaction() = 0;
  virtual int32_t getTupleCount() = 0;
  virtual bool getNextTuple(bool& more_tuples) = 0;
  virtual bool hasMoreTuples() = 0;
  virtual bool accessTuple(int column, std::string& value) = 0;
  virtual bool accessTuple(int column, int32_t& value) = 0;
  virtual bool accessTuple(int column, bool& value) = 0;
  virtual void finalize() = 0;
  /* Nothing calls it; it keeps its place among the operations. */
  virtual bool defaultFalseHook(int32_t, int32_t);

  void appendLocalError(const std::string& text) { m_local_errormessage += text; }
  std::string getLocalError() const { return m_local_errormessage; }
  /* Used by the database layer when it clears its own error text. */
  void clearLocalError() { m_local_errormessage.clear(); }

private:
  std::string m_local_errormessage;
};

#endif
