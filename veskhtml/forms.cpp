// The form record and the control-identifier counter (forms.h).
#include "veskhtml/forms.h"

int nextControlId = kFirstControlId;

VeskHtmlForm::VeskHtmlForm(int form_number) : number(form_number), method("GET") {}
