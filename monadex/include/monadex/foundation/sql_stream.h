/*
 * The stream every statement's SQL is built in.
 *
 * A plain string stream that meets a failed allocation keeps what it has
 * and only sets its bad bit, which nobody building SQL reads; SQL cut short
 * there is often still SQL (an UPDATE without its WHERE) and would run.
 * This one lets the failure go on to the statement, so SQL that was not
 * built whole is never run.
 */
#ifndef SQL_STREAM_H
#define SQL_STREAM_H

#include <sstream>

class SQLStream : public std::ostringstream {
 public:
  SQLStream() { exceptions(std::ios_base::badbit | std::ios_base::failbit); }
};

#endif
