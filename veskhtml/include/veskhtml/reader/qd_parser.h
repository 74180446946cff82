// VeskQDParser: the widget's own XML parser.
//
// It reads a page as bytes through a state machine and reports start and
// end tags, text, CDATA and comments to a VeskQDDocHandler (minidom.h) in
// document order.  It checks the XML declaration, attribute syntax, the end
// of empty-element tags, entity references and that the root element gets
// closed; it does not match end tags against open elements, does not check
// names, and stops reading once the count of open elements returns to zero.
// Every error is thrown as VeskQDException with the line and column of the
// byte last read; events already delivered stay delivered.
//
// The input is read in blocks of 1 MiB and kept until the parse ends.  CR LF
// and a lone CR arrive as one LF.  The parser keeps an explicit state stack
// and never recurses, so nesting depth costs no call stack.
//
// The declared encoding only decides how numeric character references are
// stored: the page bytes themselves are taken as they come (the window hands
// over UTF-8).  References are stored in UTF-8; a reference to 0, a negative
// value, a surrogate or a value above U+10FFFF stores U+FFFD.
//
// One parser object serves one parse.  wxBase and the standard library only.
#ifndef VESKHTML_QD_PARSER_H
#define VESKHTML_QD_PARSER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veskhtml/reader/minidom.h"

class wxInputStream;

// Where the parser's bytes come from.  Read fills the buffer completely
// unless the input ends; fewer bytes than asked for mean the end.
class VeskQDInput {
public:
  virtual ~VeskQDInput();
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Bytes held in memory (not copied; they must outlive the parse).
class VeskQDMemoryInput : public VeskQDInput {
public:
  VeskQDMemoryInput(const char* data, size_t size);
  explicit VeskQDMemoryInput(const std::string& text);
  size_t Read(char* buffer, size_t size) override;

private:
  const char* m_data;
  size_t m_size;
  size_t m_at;
};

// A toolkit stream; short reads are repeated until the stream ends.
class VeskQDStreamInput : public VeskQDInput {
public:
  explicit VeskQDStreamInput(wxInputStream& stream);
  size_t Read(char* buffer, size_t size) override;

private:
  wxInputStream& m_stream;
};

// Character sets an XML declaration may name.  Code 2 is ISO-8859-8.
enum eCharset {
  kCharsetAscii = 0,
  kCharsetIso8859_1 = 1,
  kCharsetIso8859_8 = 2,
  kCharsetUtf8 = 3,
  kCharsetIso8859_2 = 4,
  kCharsetIso8859_3 = 5,
  kCharsetIso8859_4 = 6,
  kCharsetIso8859_5 = 7,
  kCharsetIso8859_6 = 8,
  kCharsetIso8859_7 = 9,
  kCharsetIso8859_9 = 10,
  kCharsetIso8859_10 = 11,
  kCharsetIso8859_13 = 12,
  kCharsetIso8859_14 = 13,
  kCharsetIso8859_15 = 14,
  kCharsetIso8859_16 = 15
};

// The parser's states; their names appear in messages.
enum eQDParserState {
  kQDText = 0,
  kQDEntity = 1,
  kQDOpenTag = 2,
  kQDCloseTag = 3,
  kQDStartTag = 4,
  kQDAttributeLValue = 5,
  kQDAttributeEqual = 6,
  kQDAttributeRValue = 7,
  kQDQuote = 8,
  kQDInTag = 9,
  kQDSingleTag = 10,
  kQDComment = 11,
  kQDDone = 12,
  kQDDoctype = 13,
  kQDInXMLDeclaration = 14,
  kQDBeforeXMLDeclaration = 15,
  kQDOpenXMLDeclaration = 16,
  kQDCData = 17
};

class VeskQDParser {
public:
  // Size of one read; the input buffer holds one block.
  static const size_t kBlockSize = 1048576;

  VeskQDParser();
  ~VeskQDParser();
  VeskQDParser(const VeskQDParser&) = delete;
  VeskQDParser& operator=(const VeskQDParser&) = delete;

  // Parses the whole document.  Throws VeskQDException on every error.
  void parse(VeskQDDocHandler& handler, VeskQDInput& input);

  // Looks an encoding name up (case-insensitive); true and its code when
  // known.
  static bool string2Charset(const std::string& name, int32_t* code);

  // The name of a state as messages write it.
  static const char* getStateName(int32_t state);

  int32_t getCharset() const { return m_charset; }

private:
  int getChar();
  bool hasMoreInput() const;
  void refill();
  static bool isWhiteSpace(int c);
  void pushState(int32_t state);
  int32_t popState();
  void handleEntity(int32_t return_state);
  void appendReference(std::string& target, int32_t value);
  void clearAttributes();
  void releaseBuffer();
  [[noreturn]] void raiseError(const std::string& message);

  void processByte(int c);
  void checkDeclarationStart();
  void endOfStartTag();

  int32_t m_charset;
  int32_t m_line;
  int32_t m_column;
  int32_t m_depth;
  int32_t m_state;
  VeskAttributeMap m_attributes;
  VeskQDInput* m_input;
  VeskQDDocHandler* m_handler;
  std::string m_tagName;
  std::string m_attrName;
  std::string m_attrValue;
  bool m_afterCR;
  char m_quoteChar;
  std::string m_entity;
  std::string m_text;
  std::vector<int32_t> m_stateStack;

  // Input buffer: bytes [0, m_fill) of the block read last, cursor at
  // m_cursor, room up to m_capacity; once the input has ended, m_end is just
  // behind the zero byte stored after the last input byte.
  std::unique_ptr<char[]> m_buffer;
  size_t m_cursor;
  size_t m_fill;
  size_t m_capacity;
  size_t m_end;
  bool m_endKnown;
};

#endif
