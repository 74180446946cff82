/*
 * The TQL script that makes a language database, and the reading of it
 * back that the linter and the tests need.
 *
 * The script defines two object types and creates, in one transaction, one
 * db object (dbname, editionname, and json: the configuration document as
 * one double-quoted string) and one image object per stored picture
 * (imagename, and imagedata: the picture file as base64 text).  Every
 * object has a monad of its own, counting from 1.  The script creates no
 * database: whoever runs it has created and opened the database with its
 * key first.  Strings are double-quoted with backslash escapes for the
 * double quote and the backslash only, so any text, GO and comment markers
 * included, stays inside its string.
 */
#ifndef TQL_SCRIPT_H
#define TQL_SCRIPT_H

#include <string>
#include <utility>
#include <vector>

struct StoredPicture {
  std::string name;
  std::string bytes; /* the PNG file */
};

std::string makeDatabaseScript(const std::string& dbname, const std::string& editionname,
                               const std::string& json,
                               const std::vector<StoredPicture>& pictures);

/* A double-quoted TQL string literal of the text. */
std::string tqlStringLiteral(const std::string& text);

/* Every "name := "string";" assignment of a script, in script order, with
 * the string's escapes undone as the TQL scanner undoes them.  Assignments
 * of other values are skipped. */
std::vector<std::pair<std::string, std::string>> scriptStringAssignments(
    const std::string& script);

#endif
