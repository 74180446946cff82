// Which picture locations a page may name.
//
// Pages are built by the program, but a location in a page must not reach
// arbitrary files or the network through the toolkit's file system.  Image
// and background locations open only when they begin with "memory:" (the
// toolkit's memory files) or "imgfs:" (the program's word pictures) and hold
// no "#" (which the file system would read as an archive or anchor).
//
// wxBase only.
#ifndef VESKHTML_LOCATION_H
#define VESKHTML_LOCATION_H

#include <wx/string.h>

bool VeskIsAllowedImageLocation(const wxString& location);

#endif
