// The forms of a page, as the window keeps them, and the counter that
// numbers the window identifiers of form-control panels.
//
// The HTML handler makes one VeskHtmlForm per form element, in document
// order, in a forms map that it creates with the first form of a page; the
// parsing structure holds that map until the window takes it together with
// the cell tree, and the window keeps it until the next page replaces it.
// A page without forms has no forms map; a failed parse keeps none.
//
// The form's controls, and the reading of their values, come with the form
// elements themselves.
#ifndef VESKHTML_FORMS_H
#define VESKHTML_FORMS_H

#include <map>
#include <memory>
#include <string>

class VeskHtmlForm {
public:
  explicit VeskHtmlForm(int form_number);

  int number;          // counted by the handler in document order
  std::string method;  // "GET" unless the page says otherwise; unused
  std::string action;  // where the values go; empty when absent
};

// Form number to form, owned.
typedef std::map<int, std::unique_ptr<VeskHtmlForm>> VeskHtmlFormsMap;

// Window identifiers of form-control panels are counted from here anew for
// every page.
const int kFirstControlId = 20000;

// The identifier the next form-control panel gets.  The window sets it back
// to kFirstControlId before every parse.
extern int nextControlId;

#endif
