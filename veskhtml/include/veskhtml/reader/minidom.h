// The contract between the widget's XML parser and whoever reads its output.
//
// The parser (qd_parser.h) reports a page as events to a VeskQDDocHandler:
// start and end of document, start and end tags with their attribute map,
// runs of text and comments.  Names and values are byte strings holding the
// page's UTF-8 text; nothing here re-encodes them.  Arguments passed to a
// handler are the parser's own buffers and live only during the call.
//
// VeskMiniDOMTag is a small record of one tag that the HTML handler keeps in
// the cell tree for block elements; it writes itself back as XHTML text,
// which is what a copy of a stretch of cells as text carries.
//
// Uses the standard library and wxBase (wxString) only.
#ifndef VESKHTML_MINIDOM_H
#define VESKHTML_MINIDOM_H

#include <map>
#include <string>

#include <wx/string.h>

// Attribute names as written (case kept) to decoded values, in byte order of
// the names.  A tag that repeats a name keeps its first value.
typedef std::map<std::string, std::string> VeskAttributeMap;

// The form of the widget's exceptions: one message text, thrown by value.
class VeskMessageException {
public:
  explicit VeskMessageException(const std::string& message) : m_message(message) {}
  const std::string& what() const { return m_message; }

private:
  std::string m_message;
};

// Thrown by the parser and by getAttribute.
class VeskQDException : public VeskMessageException {
public:
  using VeskMessageException::VeskMessageException;
};

// Thrown by the mini-DOM.
class VeskException : public VeskMessageException {
public:
  using VeskMessageException::VeskMessageException;
};

// Receiver of the parser's events.  Every operation does nothing here, so a
// handler overrides only what it needs.
class VeskQDDocHandler {
public:
  virtual ~VeskQDDocHandler();
  virtual void startElement(const std::string& name, const VeskAttributeMap& attributes);
  virtual void endElement(const std::string& name);
  virtual void startDocument();
  virtual void endDocument();
  virtual void characters(const std::string& text);
  virtual void comment(const std::string& text);
};

enum eMiniDOMTagKind {
  kSingleTag = 0,  // written as an empty-element tag
  kStartTag = 1,
  kEndTag = 2
};

class VeskMiniDOMTag {
public:
  VeskMiniDOMTag(const std::string& name, int32_t kind);
  virtual ~VeskMiniDOMTag();

  // The tag as XHTML text; attributes in byte order of their names, values
  // escaped.  Throws VeskException for a kind that is none of the three.
  virtual wxString toString() const;

  // Replaces an attribute of that name or inserts it at its place.
  void setAttribute(const std::string& name, const std::string& value);

  const std::string& getName() const { return m_name; }
  int32_t getKind() const { return m_kind; }
  const VeskAttributeMap& getAttributes() const { return m_attributes; }

private:
  std::string m_name;
  int32_t m_kind;
  VeskAttributeMap m_attributes;
};

// A copy of the value stored under exactly that name (byte-wise, case kept).
// An absent name throws VeskQDException
// "Could not find attribute with name '<name>'".
std::string getAttribute(const VeskAttributeMap& attributes, const std::string& name);

// Double quote, ampersand, "<" and ">" become their entity references; every
// other byte, the apostrophe included, is copied.
std::string escapeXML(const std::string& text);

#endif
