// The QD XML parser's state machine (qd_parser.h).
//
// One byte at a time: getChar folds line ends and refills the buffer;
// processByte applies the current state's rule to one byte.  Tags, comments,
// CDATA sections and DOCTYPE declarations push the state to return to on an
// explicit stack, so the call stack never grows with the document.
#include "veskhtml/reader/qd_parser.h"

#include <cstring>

#include <wx/stream.h>

#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

// Turns a byte source into handler events: an input object supplies raw blocks, the parser reads
// them byte by byte, and processByte walks a state machine that reports text, elements, comments
// and CDATA to a VeskQDDocHandler. Memory input reads from a caller-owned byte range and stream
// input drains a wxInputStream; both fill the requested size unless the source runs out, which is
// how refill learns the input has ended. parse resets every member first, so one parser object can
// run several documents in turn, but not two at once, since all state lives in members.
VeskQDInput::~VeskQDInput() {}

VeskQDMemoryInput::VeskQDMemoryInput(const char* data, size_t size)
    : m_data(data), m_size(size), m_at(0) {}

// Only the pointer and size are kept, so the string must outlive the input and stay unchanged
// while it is read.
VeskQDMemoryInput::VeskQDMemoryInput(const std::string& text)
    : m_data(text.data()), m_size(text.size()), m_at(0) {}

size_t VeskQDMemoryInput::Read(char* buffer, size_t size) {
  // m_at never passes m_size, so the subtraction cannot wrap; at the end count is 0.
  size_t count = std::min(size, m_size - m_at);
  std::memcpy(buffer, m_data + m_at, count);
  m_at += count;
  return count;
}

VeskQDStreamInput::VeskQDStreamInput(wxInputStream& stream) : m_stream(stream) {}

size_t VeskQDStreamInput::Read(char* buffer, size_t size) {
  size_t total = 0;
  // A stream may hand back fewer bytes than asked; looping until the block is full or a read
  // yields nothing matters because refill takes any short block as the end of input.
  while (total < size) {
    size_t count = m_stream.Read(buffer + total, size - total).LastRead();
    if (count == 0) break;
    total += count;
  }
  return total;
}

namespace {

// Indexed by state code, so the order must match the state constants; getStateName bounds the
// index by kQDCData, the last entry.
const char* const kStateNames[] = {"TEXT",
                                   "ENTITY",
                                   "OPEN_TAG",
                                   "CLOSE_TAG",
                                   "START_TAG",
                                   "ATTRIBUTE_LVALUE",
                                   "ATTRIBUTE_EQUAL",
                                   "ATTRIBUTE_RVALUE",
                                   "QUOTE",
                                   "IN_TAG",
                                   "SINGLE_TAG",
                                   "COMMENT",
                                   "DONE",
                                   "DOCTYPE",
                                   "IN_XMLDECLARATION",
                                   "BEFORE_XMLDECLARATION",
                                   "OPEN_XMLDECLARATION",
                                   "CDATA"};

bool EndsWith(const std::string& text, const char* tail) {
  size_t length = std::strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// Folds only ASCII A-Z, so charset names compare case-insensitively without depending on the
// locale.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    unsigned char x = static_cast<unsigned char>(a[k]);
    unsigned char y = static_cast<unsigned char>(b[k]);
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

VeskQDParser::VeskQDParser()
    : m_charset(kCharsetUtf8),
      m_line(1),
      m_column(0),
      m_depth(0),
      m_state(kQDBeforeXMLDeclaration),
      m_input(nullptr),
      m_handler(nullptr),
      m_afterCR(false),
      m_quoteChar(0),
      m_cursor(0),
      m_fill(0),
      m_capacity(0),
      m_end(0),
      m_endKnown(false) {}

VeskQDParser::~VeskQDParser() {}

const char* VeskQDParser::getStateName(int32_t state) {
  if (state < 0 || state > kQDCData) return "UNKNOWN";
  return kStateNames[state];
}

bool VeskQDParser::string2Charset(const std::string& name, int32_t* code) {
  struct Entry {
    const char* name;
    int32_t code;
  };
  static const Entry kPlain[] = {
      {"ascii", kCharsetAscii}, {"utf8", kCharsetUtf8}, {"utf-8", kCharsetUtf8}};
  static const Entry kParts[] = {
      {"1", kCharsetIso8859_1},   {"2", kCharsetIso8859_2},   {"3", kCharsetIso8859_3},
      {"4", kCharsetIso8859_4},   {"5", kCharsetIso8859_5},   {"6", kCharsetIso8859_6},
      {"7", kCharsetIso8859_7},   {"8", kCharsetIso8859_8},   {"9", kCharsetIso8859_9},
      {"10", kCharsetIso8859_10}, {"13", kCharsetIso8859_13}, {"14", kCharsetIso8859_14},
      {"15", kCharsetIso8859_15}, {"16", kCharsetIso8859_16}};
  // Each ISO number is tried with all four separator spellings, e.g. 'ISO_8859-15' matches
  // 'iso_8859-' plus '15'; numbers not listed, such as 11 or 12, and any other name return false
  // and leave *code untouched.
  static const char* const kIsoForms[] = {"iso_8859-", "iso_8859_", "iso-8859_", "iso-8859-"};
  for (const Entry& entry : kPlain) {
    if (SameIgnoringCase(name, entry.name)) {
      *code = entry.code;
      return true;
    }
  }
  for (const Entry& part : kParts) {
    for (const char* form : kIsoForms) {
      if (SameIgnoringCase(name, std::string(form) + part.name)) {
        *code = part.code;
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Reading bytes

// Every byte before the cursor has been taken for good, and a refill comes
// only once the cursor has reached the fill limit; so each block is read to
// the start of the one buffer, and the parse holds one block however long
// the page is.
void VeskQDParser::refill() {
  if (!m_buffer) {
    // One byte more than a block: room for the zero byte behind a short read.
    m_buffer.reset(new char[kBlockSize + 1]);
    m_capacity = kBlockSize + 1;
  }
  // The cursor is back at 0, so the block overwrites bytes already consumed; only kBlockSize bytes
  // are asked for, so the spare slot always holds the zero byte.
  const size_t count = m_input->Read(m_buffer.get(), kBlockSize);
  m_cursor = 0;
  m_fill = count;
  // A short read marks the end: for a 10-byte document m_fill is 10, the zero lands at index 10
  // and m_end is 11. A read of exactly kBlockSize leaves m_endKnown false, and the next refill
  // reads 0 bytes and places the zero at index 0.
  if (count < kBlockSize) {
    m_buffer[m_fill] = 0;
    m_end = m_fill + 1;
    m_endKnown = true;
  }
}

int VeskQDParser::getChar() {
  for (;;) {
    // Refills only once every byte in the block is taken and more may come.
    if (m_cursor == m_fill && !m_endKnown) refill();
    if (m_endKnown && m_cursor >= m_end)
      return 0;  // never reached: the zero byte ends every read first
    unsigned char c = static_cast<unsigned char>(m_buffer[m_cursor++]);
    // A carriage return is reported as a newline and remembered, so a following LF is swallowed
    // and CRLF counts as one line; a lone LF counts a line on its own.
    if (c == '\r') {
      ++m_line;
      m_column = 0;
      m_afterCR = true;
      return '\n';
    }
    if (c == '\n') {
      if (m_afterCR) {
        m_afterCR = false;
        continue;
      }
      ++m_line;
      m_column = 0;
      return '\n';
    }
    ++m_column;
    m_afterCR = false;
    return c;
  }
}

// In parse the zero byte is fetched but never processed: reading it moves the cursor to m_end, so
// this turns false before processByte sees it.
bool VeskQDParser::hasMoreInput() const { return !(m_endKnown && m_cursor == m_end); }

bool VeskQDParser::isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ---------------------------------------------------------------------------
// State stack, buffers, errors

void VeskQDParser::pushState(int32_t state) { m_stateStack.push_back(state); }

int32_t VeskQDParser::popState() {
  if (m_stateStack.empty())
    raiseError("VeskQDParser::popState: Attempted to pop off of an empty StateStack.");
  int32_t state = m_stateStack.back();
  m_stateStack.pop_back();
  return state;
}

void VeskQDParser::clearAttributes() { m_attributes.clear(); }

void VeskQDParser::releaseBuffer() {
  m_buffer.reset();
  m_cursor = m_fill = m_capacity = m_end = 0;
}

// Line and column come from getChar, so they point just past the byte that caused the error.
void VeskQDParser::raiseError(const std::string& message) {
  throw VeskQDException(message + " near line " + std::to_string(m_line) + ", column " +
                        std::to_string(m_column) + "!\n");
}

// ---------------------------------------------------------------------------
// Entity references

void VeskQDParser::appendReference(std::string& target, int32_t value) {
  // Outside UTF-8 a reference must fit in one byte, e.g. &#233; is accepted but &#8364; raises an
  // error.
  if (m_charset != kCharsetUtf8 && value >= 256)
    raiseError("Entity &" + m_entity +
               "; out of range; document is non-UTF8, and so we can handle "
               "only single-byte data.");
  // Zero, negative, above U+10FFFF and surrogate values become U+FFFD instead of failing; &#0; and
  // &#abc; (which StringToInt reads as 0) both end this way.
  if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    VeskAppendUTF8(target, 0xFFFD);
  else
    VeskAppendUTF8(target, static_cast<uint32_t>(value));
}

void VeskQDParser::handleEntity(int32_t return_state) {
  // The return state tells where the reference appeared: inside a quoted attribute value it is
  // added to that value, otherwise to the running text.
  std::string& target = return_state == kQDQuote ? m_attrValue : m_text;
  if (!m_entity.empty() && m_entity[0] == '#') {
    if (m_entity.size() > 1 && (m_entity[1] == 'x' || m_entity[1] == 'X')) {
      // '&#x;' has no digits and is an error.
      bool valid = m_entity.size() > 2;
      uint32_t value = 0;
      for (size_t k = 2; k < m_entity.size() && valid; ++k) {
        char c = m_entity[k];
        if (!IsHexDigit(c)) {
          valid = false;
          break;
        }
        // (c | 0x20) lowers A-F, so both cases give 10 to 15, e.g. '&#x4A;' and '&#x4a;' give the
        // same value.
        uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | digit;  // higher digits fall off
      }
      if (!valid) raiseError("Invalid hex-string in entity &" + m_entity + ";.");
      appendReference(target, static_cast<int32_t>(value));
    } else {
      // StringToInt stops at the first non-digit and saturates, so '&#65abc;' gives 65.
      appendReference(target, StringToInt(m_entity.substr(1)));
    }
    return;
  }
  // Only the five predefined XML entities are known; any other name, including the empty one from
  // '&;', raises an error.
  if (m_entity == "lt")
    target += '<';
  else if (m_entity == "gt")
    target += '>';
  else if (m_entity == "amp")
    target += '&';
  else if (m_entity == "quot")
    target += '"';
  else if (m_entity == "apos")
    target += '\'';
  else
    raiseError("Unknown entity: &" + m_entity + ";");
}

// ---------------------------------------------------------------------------
// The main loop

void VeskQDParser::parse(VeskQDDocHandler& handler, VeskQDInput& input) {
  // Every member is reset so a parser can be reused for another document.
  m_charset = kCharsetUtf8;
  m_line = 1;
  m_column = 0;
  m_depth = 0;
  m_attributes.clear();
  m_input = &input;
  m_handler = &handler;
  m_tagName.clear();
  m_attrName.clear();
  m_attrValue.clear();
  m_afterCR = false;
  m_quoteChar = 0;
  m_entity.clear();
  m_text.clear();
  m_stateStack.clear();
  // The buffer is dropped before m_endKnown is cleared, so the first getChar refills from the new
  // input.
  releaseBuffer();
  m_endKnown = false;
  m_state = kQDBeforeXMLDeclaration;

  m_handler->startDocument();
  int c = getChar();
  while (hasMoreInput()) {
    // Bytes after the root element closes are never read.
    if (m_state == kQDDone) break;
    processByte(c);
    c = getChar();
  }
  // Input that ends before the root element closes, or before any element, is an error, and
  // endDocument is then not called.
  if (m_state != kQDDone) raiseError("missing end tag");
  m_handler->endDocument();
  clearAttributes();
  releaseBuffer();
}

// Bytes come straight from getChar and the checks are case-sensitive, so '<?XML ' fails at the
// 'X'.
void VeskQDParser::checkDeclarationStart() {
  static const struct {
    char expected;
    const char* message;
  } kSteps[] = {{'?', "Document must start with <?; it does not."},
                {'x', "Document must start with '<?x'. It does not."},
                {'m', "Document must start with '<?xm'. It does not."},
                {'l', "Document must start with '<?xml'. It does not."}};
  for (const auto& step : kSteps) {
    if (getChar() != step.expected) raiseError(step.message);
  }
  if (!isWhiteSpace(getChar()))
    raiseError("Document must start with '<?xml' + <whitespace>. It does not.");
}

void VeskQDParser::endOfStartTag() {
  // Depth counts open elements; a close tag that brings it back to 0 finishes the document.
  ++m_depth;
  m_handler->startElement(m_tagName, m_attributes);
  // The map is cleared as soon as startElement returns, so a handler must copy any attribute it
  // keeps.
  clearAttributes();
  m_tagName.clear();
  // Pops the state pushed at the '<', normally kQDText.
  m_state = popState();
}

void VeskQDParser::processByte(int c) {
  const char byte = static_cast<char>(c);
  switch (m_state) {
    case kQDBeforeXMLDeclaration:
      // Anything before the first '<', such as a byte-order mark or blank lines, is skipped.
      if (c == '<') {
        checkDeclarationStart();
        m_state = kQDInXMLDeclaration;
      }
      break;

    case kQDInXMLDeclaration:
      if (c == '?') {
        if (getChar() != '>') raiseError("XML declaration must end with '?>'");
        // A missing or unknown encoding falls back to UTF-8, e.g. encoding='ISO-8859-1' gives
        // kCharsetIso8859_1 but 'windows-1252' gives UTF-8.
        int32_t code = kCharsetUtf8;
        auto encoding = m_attributes.find("encoding");
        if (encoding == m_attributes.end() || !string2Charset(encoding->second, &code))
          code = kCharsetUtf8;
        m_charset = code;
        m_state = kQDText;
      } else if (!isWhiteSpace(c)) {
        // Pseudo-attributes such as version reuse the tag attribute states and return here when
        // the closing quote is read.
        pushState(kQDInXMLDeclaration);
        m_attrName.assign(1, byte);
        m_attrValue.clear();
        m_state = kQDAttributeLValue;
      }
      break;

    case kQDText:
      // The return state is pushed so kQDEntity can pop back to text, and handleEntity then writes
      // into m_text.
      if (c == '&') {
        pushState(kQDText);
        m_entity.clear();
        m_state = kQDEntity;
      } else if (c == '<') {
        // Pending text is flushed before any tag, so characters arrives once per run of text
        // between markup, with decoded entities joined into the run.
        if (!m_text.empty()) {
          m_handler->characters(m_text);
          m_text.clear();
        }
        pushState(kQDText);
        m_tagName.clear();
        m_state = kQDStartTag;
      } else {
        m_text += byte;
      }
      break;

    case kQDStartTag:
      if (c == '/') {
        m_state = kQDCloseTag;
      } else if (c == '?') {
        clearAttributes();
        m_state = kQDOpenXMLDeclaration;
      } else {
        m_tagName.assign(1, byte);
        clearAttributes();
        m_state = kQDOpenTag;
      }
      break;

    case kQDOpenTag:
      if (c == '/') {
        m_state = kQDSingleTag;
      } else if (c == '>') {
        endOfStartTag();
      } else if (isWhiteSpace(c)) {
        m_state = kQDInTag;
      } else {
        m_tagName += byte;
        // The name is checked after each byte, so '<!--' enters a comment at its second dash and
        // '<![CDATA[' enters CDATA at the last bracket; the kQDText pushed at '<' stays as their
        // return state.
        if (c == '-' && m_tagName == "!--") {
          m_state = kQDComment;
        } else if (c == '[' && m_tagName == "![CDATA[") {
          m_text.clear();
          m_state = kQDCData;
        } else if (c == 'E' && m_tagName == "!DOCTYPE") {
          m_text.clear();
          m_tagName.clear();
          m_state = kQDDoctype;
        }
      }
      break;

    case kQDInTag:
      if (c == '/') {
        m_state = kQDSingleTag;
      } else if (c == '>') {
        endOfStartTag();
      } else if (!isWhiteSpace(c)) {
        // The return state is pushed so the closing quote of the value comes back here for the
        // next attribute.
        pushState(kQDInTag);
        m_attrName.assign(1, byte);
        m_attrValue.clear();
        m_state = kQDAttributeLValue;
      }
      break;

    case kQDAttributeLValue:
      // The name runs to '=' or white space; 'a = "1"' passes through kQDAttributeEqual on the
      // way.
      if (c == '=')
        m_state = kQDAttributeRValue;
      else if (isWhiteSpace(c))
        m_state = kQDAttributeEqual;
      else
        m_attrName += byte;
      break;

    case kQDAttributeEqual:
      if (c == '=')
        m_state = kQDAttributeRValue;
      else if (!isWhiteSpace(c))
        raiseError("Error while processing attribute: After lvalue, there "
                   "should only be whitespace or '='.");
      break;

    case kQDAttributeRValue:
      if (c == '\'' || c == '"') {
        m_quoteChar = byte;
        m_state = kQDQuote;
      } else if (!isWhiteSpace(c)) {
        raiseError("Error while processing attribute: After =, there should "
                   "only be whitespace or '\\'' or '\"'.");
      }
      break;

    case kQDQuote:
      // Tab and line ends become single spaces; getChar has already turned CR into LF.
      if (c == '\t' || c == '\n' || c == '\r') {
        m_attrValue += ' ';
      } else if (c == '&') {
        pushState(kQDQuote);
        m_entity.clear();
        m_state = kQDEntity;
      } else if (byte == m_quoteChar) {
        m_attributes.emplace(m_attrName, m_attrValue);
        m_state = popState();
      } else {
        m_attrValue += byte;
      }
      break;

    case kQDEntity:
      if (c == ';') {
        // Pop first, then pass the state: handleEntity uses it to pick the target string.
        m_state = popState();
        handleEntity(m_state);
      } else {
        m_entity += byte;
      }
      break;

    case kQDSingleTag:
      if (c != '>')
        raiseError("While processing single tag: Expected > for tag: <" + m_tagName + "/>");
      // A self-closing tag gives start and end events back to back and leaves the depth unchanged;
      // at depth 0 it is the whole root element, so the document ends.
      m_handler->startElement(m_tagName, m_attributes);
      m_handler->endElement(m_tagName);
      if (m_depth == 0) {
        m_state = kQDDone;
      } else {
        m_tagName.clear();
        clearAttributes();
        m_state = popState();
      }
      break;

    case kQDCloseTag:
      if (c == '>') {
        m_handler->endElement(m_tagName);
        m_state = popState();
        // Popping restores the state from before '<'; reaching depth 0 overrides it with kQDDone.
        if (--m_depth == 0) m_state = kQDDone;
        m_tagName.clear();
      } else {
        m_tagName += byte;
      }
      break;

    case kQDComment:
      m_text += byte;
      // The kept text includes the closing '-->', e.g. '<!-- hi -->' reports ' hi -->'.
      if (c == '>' && EndsWith(m_text, "-->")) {
        m_handler->comment(m_text);
        m_text.clear();
        m_state = popState();
      }
      break;

    case kQDCData:
      // The '>' is not kept and the two brackets are cut off, e.g. '<![CDATA[a<b]]>' reports 'a<b'
      // with no entity decoding.
      if (c == '>' && EndsWith(m_text, "]]")) {
        m_text.resize(m_text.size() - 2);
        m_handler->characters(m_text);
        m_text.clear();
        m_state = popState();
      } else {
        m_text += byte;
      }
      break;

    case kQDDoctype:
      // m_tagName keeps the bytes since the last '<' or ']'; a '<!--' inside the declaration runs
      // a comment that returns here, and the declaration ends at ']>'.
      m_tagName += byte;
      if (c == '<') {
        m_tagName.clear();
      } else if (c == '-' && m_tagName == "!--") {
        pushState(kQDDoctype);
        m_state = kQDComment;
      } else if (c == ']') {
        m_tagName = "]";
      } else if (c == '>' && m_tagName == "]>") {
        m_state = popState();
      }
      break;

    default:
      raiseError(std::string("Error: Unknown state: ") + getStateName(m_state));
  }
}
