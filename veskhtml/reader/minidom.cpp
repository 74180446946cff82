// Mini-DOM tags, the attribute lookup and the do-nothing document handler.
// See minidom.h for the contract.
#include "veskhtml/reader/minidom.h"

#include "veskhtml/reader/utf8.h"

// Holds a small tag model: a document handler whose callbacks all do nothing, so a subclass
// overrides only the events it needs, and a tag that keeps a name, a kind and an attribute map and
// prints itself back as markup. Helpers look up a required attribute and escape text for that
// markup.
VeskQDDocHandler::~VeskQDDocHandler() {}
void VeskQDDocHandler::startElement(const std::string&, const VeskAttributeMap&) {}
void VeskQDDocHandler::endElement(const std::string&) {}
void VeskQDDocHandler::startDocument() {}
void VeskQDDocHandler::endDocument() {}
void VeskQDDocHandler::characters(const std::string&) {}
void VeskQDDocHandler::comment(const std::string&) {}

VeskMiniDOMTag::VeskMiniDOMTag(const std::string& name, int32_t kind)
    : m_name(name), m_kind(kind) {}

VeskMiniDOMTag::~VeskMiniDOMTag() {}

void VeskMiniDOMTag::setAttribute(const std::string& name, const std::string& value) {
  // A repeated name replaces the earlier value.
  m_attributes[name] = value;
}

wxString VeskMiniDOMTag::toString() const {
  if (m_kind == kEndTag) return "</" + VeskFromUTF8(m_name) + ">";
  wxString result = "<" + VeskFromUTF8(m_name);
  // Each value is escaped, so a quote inside it cannot end the attribute early.
  for (const auto& attribute : m_attributes) {
    result += " " + VeskFromUTF8(attribute.first) + "=\"" +
              VeskFromUTF8(escapeXML(attribute.second)) + "\"";
  }
  if (m_kind == kSingleTag)
    result += "/>";
  else if (m_kind == kStartTag)
    result += ">";
  else
    throw VeskException("VeskMiniDOMTag: m_kind wasn't kStartTag.");
  return result;
}

std::string getAttribute(const VeskAttributeMap& attributes, const std::string& name) {
  auto found = attributes.find(name);
  // A missing name is an error, not an empty string, so callers that treat an attribute as
  // optional must check the map first.
  if (found == attributes.end())
    throw VeskQDException("Could not find attribute with name '" + name + "'");
  return found->second;
}

std::string escapeXML(const std::string& text) {
  std::string result;
  // Reserving the input size covers text with nothing to escape; each escaped character grows it
  // further, e.g. a&b becomes a&amp;b.
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        result += "&quot;";
        break;
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      default:
        result += c;
        break;
    }
  }
  return result;
}
