/*
 * The writer of every engine document: console text, XML and JSON.
 *
 * Result writers call its primitives (tags, escaped character data, JSON
 * values with labels and commas, new lines); the output kind decides the
 * layout.
 */
#ifndef OMF_OUTPUT_H
#define OMF_OUTPUT_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "monadex/foundation/charset.h"
#include "monadex/foundation/monadex_types.h"

enum eOutputKind {
  kOKXML = 0, /* XML with new lines and indentation */
  kOKConsole = 1,
  kOKCompactXML = 2, /* XML without layout */
  kOKJSON = 3,       /* JSON with new lines and indentation */
  kOKCompactJSON = 4 /* JSON without layout */
};

struct XMLAttribute {
  std::string name;
  std::string value;

  /* The value is moved in: the caller's text is left empty. */
  XMLAttribute(const char* name_, std::string& value_)
      : name(name_), value(std::move(value_)) {
    value_.clear();
  }
};

/* The attributes of one tag, written in the order they were appended. */
class XMLAttributeList {
public:
  XMLAttributeList() : m_last(nullptr) {}
  ~XMLAttributeList() { clear(); }

  XMLAttributeList(const XMLAttributeList&) = delete;
  XMLAttributeList& operator=(const XMLAttributeList&) = delete;

  void append(const XMLAttribute& attribute);
  void clear();

  struct Node {
    std::unique_ptr<Node> next;
    std::string name;
    std::string value;
  };
  const Node* first() const { return m_first.get(); }

private:
  std::unique_ptr<Node> m_first;
  Node* m_last;
};

class OmfOutput {
public:
  /* Also switches off, process-wide, the standard streams' synchronisation
   * with C stdio, so that output is buffered by the stream alone. */
  OmfOutput(eCharset charset, std::ostream* stream, eOutputKind kind, int32_t indentWidth);

  eOutputKind getOutputKind() const { return m_kind; }
  eCharset getCharset() const { return m_charset; }
  std::ostream& stream() { return *m_stream; }

  void flush();
  void out(std::string text);
  void newline();
  void outCharData(const std::string& text);

  /* XML.  Only kind 0 adds new lines and indentation. */
  void writeXMLDeclaration();
  void startDTD(const std::string& rootElement);
  void endDTD();
  void startTag(const std::string& name, bool newlineFirst);
  void startTagAttrs(const std::string& name, const XMLAttributeList& attributes,
                     bool newlineFirst);
  void emptyTagAttrs(const std::string& name, const XMLAttributeList& attributes,
                     bool newlineFirst);
  void endTag(const std::string& name, bool newlineFirst);
  void outAttributes(const XMLAttributeList& attributes);
  void unindent();

  /* JSON.  Kind 3 adds new lines and indentation; kind 4 no white space. */
  void startJSONObject();
  void endJSONObject();
  void startJSONList();
  void endJSONList();
  void jsonLabel(const char* name);
  void jsonOutComma();
  void jsonOutString(const std::string& text);
  void jsonOutString(const char* text);
  void jsonOutLong(int32_t value);
  void jsonOutID_D(id_d_t id_d);
  void jsonOutBool(bool b);
  void jsonOutNull();

  int32_t indentLevel() const { return m_indent; }

private:
  bool laysOut() const { return m_kind == kOKXML || m_kind == kOKJSON; }
  void writeCommaIfPending();
  void startJSONBracket(char bracket);
  void endJSONBracket(char bracket);

  eCharset m_charset;
  eOutputKind m_kind;
  std::ostream* m_stream; /* not owned */
  int32_t m_indent;
  int32_t m_indent_width;
  bool m_comma_pending;
};

#endif
