// What a text field sends: the page's value as the user changed it.
//
// A field is handed for display a copy of the beginning of the page's value
// (forms.h): the value's first characters as the decoder (utf8.h) reads
// them, each the value's own or a stand-in for a control of direction that
// the display system must not be handed as it stands, cut short where the
// rest could not show.  The field's characters are the value's first ones,
// one for one, so each edit of the field, an insertion or a deletion at a
// place counted in characters, is made at the same place of the value:
// what the user typed goes in as typed, and every character the user did
// not change is sent as the page gave it, byte for byte, the part past
// what shows included.
#ifndef VESKHTML_FIELD_VALUE_H
#define VESKHTML_FIELD_VALUE_H

#include <cstdint>
#include <string>
#include <vector>

class VeskFieldValue {
public:
  // The field holds the first `shown` characters of `value`.
  VeskFieldValue(const std::string& value, size_t shown);

  // Inserts `text` (UTF-8, as the toolkit gives it) before the field's
  // character `at`; at its end when `at` lies past it.
  void Insert(size_t at, const char* text, size_t bytes);
  // Deletes `count` of the field's characters from its character `at`,
  // those it has at most.
  void Delete(size_t at, size_t count);

  // What the form sends.
  const std::string& Value() const { return m_value; }
  // How many characters the field holds.
  size_t Shown() const { return m_lengths.size(); }

private:
  // Where the field's character `at` begins in the value; its end past it.
  size_t ByteOf(size_t at) const;

  std::string m_value;
  std::vector<uint8_t> m_lengths;  // the bytes of each of the field's characters
};

#endif
