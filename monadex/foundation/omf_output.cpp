/*
 * The output writer.
 */
#include "monadex/foundation/omf_output.h"

#include <algorithm>
#include <iostream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"

const char SOURCE[] = "omf_output";

// m_last points at the tail, so each append takes constant time and attributes are written in the
// order they were appended.
void XMLAttributeList::append(const XMLAttribute& attribute) {
  std::unique_ptr<Node> node(new Node{nullptr, attribute.name, attribute.value});
  Node* added = node.get();
  if (m_last) {
    m_last->next = std::move(node);
  } else {
    m_first = std::move(node);
  }
  m_last = added;
}

void XMLAttributeList::clear() {
  while (m_first) {
    // Drops the list head by head, so a long list is freed without recursive destruction. m_last
    // is reset so that the next append starts a new list.
    m_first = std::move(m_first->next);
  }
  m_last = nullptr;
}

OmfOutput::OmfOutput(eCharset charset, std::ostream* stream, eOutputKind kind,
                     int32_t indentWidth)
    : m_charset(charset),
      m_kind(kind),
      m_stream(stream),
      m_indent(0),
      m_indent_width(indentWidth),
      m_comma_pending(false) {
  // This turns off synchronisation between the C++ standard streams and C stdio for the whole
  // program, not only for this writer's stream.
  std::ios::sync_with_stdio(false);
}

void OmfOutput::flush() { m_stream->flush(); }

void OmfOutput::out(std::string text) { m_stream->write(text.data(), text.size()); }

void OmfOutput::newline() {
  m_stream->put('\n');
  if (laysOut()) {
    // Computed in 64 bits so the product of two int32 values cannot overflow. For example, level 3
    // at width 2 writes 6 blanks after the line feed.
    int64_t blanks = static_cast<int64_t>(m_indent) * m_indent_width;
    for (int64_t i = 0; i < blanks; ++i) {
      m_stream->put(' ');
    }
  }
}

/* A control byte that XML 1.0 does not allow, not even as a reference. */
static bool isBadXMLByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

static bool needsXMLEscape(char c) {
  return c == '&' || c == '<' || c == '"' || isBadXMLByte(c);
}

/*
 * Text without '&', '<', '"' or a control byte is written in one piece; a
 * '>' alone does not cause escaping.  A control byte other than tab, line
 * feed and carriage return becomes the replacement character U+FFFD, as a
 * reference so that it is the same in every encoding.  Nothing else is
 * recoded: text stays in the database's encoding.
 */
void OmfOutput::outCharData(const std::string& text) {
  // Fast path: text needing no escape is written with one call.
  if (std::none_of(text.begin(), text.end(), needsXMLEscape)) {
    out(text);
    return;
  }
  for (char c : text) {
    // Tested before the switch, so a control byte never reaches the default case. Once any byte in
    // the text needs escaping, '>' is also written as &gt;.
    if (isBadXMLByte(c)) {
      *m_stream << "&#xFFFD;";
      continue;
    }
    switch (c) {
      case '&':
        *m_stream << "&amp;";
        break;
      case '"':
        *m_stream << "&quot;";
        break;
      case '<':
        *m_stream << "&lt;";
        break;
      case '>':
        *m_stream << "&gt;";
        break;
      default:
        m_stream->put(c);
        break;
    }
  }
}

void OmfOutput::writeXMLDeclaration() {
  *m_stream << "<?xml "
            << "version='1.0' encoding='" << charset2XMLName(m_charset)
            << "' standalone='yes' ?>";
}

void OmfOutput::startDTD(const std::string& rootElement) {
  *m_stream << "<!DOCTYPE " << rootElement << " [\n";
}

void OmfOutput::endDTD() { *m_stream << "]>\n"; }

void OmfOutput::startTag(const std::string& name, bool newlineFirst) {
  // In XML mode the newline comes before the level is raised. The opening tag sits at the outer
  // level and its children one level deeper.
  if (m_kind == kOKXML) {
    if (newlineFirst) newline();
    ++m_indent;
  }
  *m_stream << '<' << name << '>';
}

void OmfOutput::startTagAttrs(const std::string& name, const XMLAttributeList& attributes,
                              bool newlineFirst) {
  if (m_kind == kOKXML) {
    if (newlineFirst) newline();
    ++m_indent;
  }
  *m_stream << '<' << name;
  outAttributes(attributes);
  m_stream->put('>');
}

void OmfOutput::emptyTagAttrs(const std::string& name, const XMLAttributeList& attributes,
                              bool newlineFirst) {
  // An empty element has no children, so the indent level is left unchanged.
  if (m_kind == kOKXML && newlineFirst) {
    newline();
  }
  *m_stream << '<' << name;
  outAttributes(attributes);
  *m_stream << "/>";
}

void OmfOutput::endTag(const std::string& name, bool newlineFirst) {
  // The level is lowered before the newline, so the closing tag lines up with its opening tag.
  if (m_kind == kOKXML) {
    unindent();
    if (newlineFirst) newline();
  }
  *m_stream << "</" << name << '>';
}

void OmfOutput::outAttributes(const XMLAttributeList& attributes) {
  for (const XMLAttributeList::Node* node = attributes.first(); node;
       node = node->next.get()) {
    *m_stream << ' ' << node->name << "=\"";
    // Values go through outCharData, so a '"' or '&' inside a value is escaped and cannot end the
    // quoted attribute.
    outCharData(node->value);
    m_stream->put('"');
  }
}

/* The level is left lowered even when the exception is raised. */
void OmfOutput::unindent() {
  if (!laysOut()) {
    return;
  }
  --m_indent;
  if (m_indent < 0) {
    MONADEX_THROW(MonadexException, SOURCE, "Current indent less than 0");
  }
}

void OmfOutput::writeCommaIfPending() {
  // The flag is left as it is. Callers that start a new item clear it, and callers that finish a
  // value set it.
  if (m_comma_pending) {
    m_stream->put(',');
    if (m_kind == kOKJSON) newline();
  }
}

// Trace of {"a": 1, "b": 2}. The bracket is written and the flag is false. jsonLabel("a") writes
// no comma, then jsonOutLong sets the flag. jsonLabel("b") writes the comma and a newline first.
// endJSONObject closes the object and sets the flag for any sibling.
void OmfOutput::startJSONBracket(char bracket) {
  writeCommaIfPending();
  m_stream->put(bracket);
  if (m_kind == kOKJSON) {
    ++m_indent;
    newline();
  }
  m_comma_pending = false;
}

void OmfOutput::endJSONBracket(char bracket) {
  if (m_kind == kOKJSON) {
    unindent();
    newline();
  }
  m_stream->put(bracket);
  // Closing a container counts as finishing a value, so a following sibling gets its comma.
  m_comma_pending = true;
}

void OmfOutput::startJSONObject() { startJSONBracket('{'); }
void OmfOutput::endJSONObject() { endJSONBracket('}'); }
void OmfOutput::startJSONList() { startJSONBracket('['); }
void OmfOutput::endJSONList() { endJSONBracket(']'); }

void OmfOutput::jsonLabel(const char* name) {
  writeCommaIfPending();
  *m_stream << '"' << name << "\":";
  if (m_kind == kOKJSON) m_stream->put(' ');
  // A label is always followed by its value, so no comma may come between them.
  m_comma_pending = false;
}

void OmfOutput::jsonOutComma() { writeCommaIfPending(); }

/* A byte that a JSON string cannot hold as it stands, or that is escaped
 * by custom ('/'). */
static bool needsJSONEscape(char c) {
  return c == '/' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

/* Control characters are escaped too, so that any text makes a valid JSON
 * string: line feed, tab, carriage return, backspace and form feed by
 * their short escapes, the others as \u00XX. */
void OmfOutput::jsonOutString(const std::string& text) {
  static const char hexDigits[] = "0123456789abcdef";
  m_stream->put('"');
  // run marks the first byte not yet written. Each escaped byte first flushes the pending run in
  // one write, and the tail after the last escape is written after the loop.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!needsJSONEscape(c)) {
      continue;
    }
    m_stream->write(text.data() + run, static_cast<std::streamsize>(i - run));
    run = i + 1;
    switch (c) {
      case '/':
        *m_stream << "\\/";
        break;
      case '"':
        *m_stream << "\\\"";
        break;
      case '\\':
        *m_stream << "\\\\";
        break;
      case '\n':
        *m_stream << "\\n";
        break;
      case '\t':
        *m_stream << "\\t";
        break;
      case '\r':
        *m_stream << "\\r";
        break;
      case '\b':
        *m_stream << "\\b";
        break;
      case '\f':
        *m_stream << "\\f";
        break;
      default: {
        const unsigned char byte = static_cast<unsigned char>(c);
        const char escape[] = {
            '\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
        m_stream->write(escape, sizeof escape);
        break;
      }
    }
  }
  m_stream->write(text.data() + run, static_cast<std::streamsize>(text.size() - run));
  m_stream->put('"');
  m_comma_pending = true;
}

void OmfOutput::jsonOutString(const char* text) { jsonOutString(std::string(text)); }

void OmfOutput::jsonOutLong(int32_t value) {
  *m_stream << long2string(value);
  m_comma_pending = true;
}

void OmfOutput::jsonOutID_D(id_d_t id_d) {
  *m_stream << (id_d == NIL ? std::string("null") : long2string(id_d));
  m_comma_pending = true;
}

void OmfOutput::jsonOutBool(bool b) {
  *m_stream << (b ? "true" : "false");
  m_comma_pending = true;
}

void OmfOutput::jsonOutNull() {
  *m_stream << "null";
  m_comma_pending = true;
}
