// Pictures in the HTML handler (html_handler.h): the img element, its file
// (the "@2x" variant first on a display of pixel scale 2 or more) and its
// cell, which takes the current link and script position.
#include "veskhtml/window/html_handler.h"

#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/reader/location.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

std::unique_ptr<wxFSFile> VeskQDHTMLHandler::OpenLocation(const wxString& location) const {
  wxFileSystem* fs = m_structure->GetFS();
  if (!fs || !VeskIsAllowedImageLocation(location)) return nullptr;
  return std::unique_ptr<wxFSFile>(fs->OpenFile(location, wxFS_READ | wxFS_SEEKABLE));
}

bool VeskQDHTMLHandler::LoadImage(const wxString& location, wxImage* image) const {
  std::unique_ptr<wxFSFile> file = OpenLocation(location);
  if (!file) return false;
  if (wxInputStream* stream = file->GetStream()) {
    wxLogNull quiet;  // an undecodable picture is simply not shown
    if (!image->LoadFile(*stream, wxBITMAP_TYPE_ANY)) *image = wxImage();
  }
  return true;
}

void VeskQDHTMLHandler::StartImage(const std::string& name,
                                   const VeskAttributeMap& attributes) {
  auto source = attributes.find("src");
  if (source == attributes.end()) return;
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  const wxString location = VeskFromUTF8(source->second);
  int32_t width = -1, height = -1;
  tag.GetParamAsInt("WIDTH", &width);
  tag.GetParamAsInt("HEIGHT", &height);

  int align = kAlignBottom;
  const wxString align_text = tag.GetParam("ALIGN");
  if (align_text == "TEXTTOP")
    align = kAlignTop;
  else if (align_text == "CENTER" || align_text == "ABSCENTER")
    align = kAlignCenter;
  wxString map_name;
  if (tag.HasParam("USEMAP")) {
    map_name = tag.GetParam("USEMAP");
    if (map_name.StartsWith("#")) map_name.erase(0, 1);
  }

  const double pixel_scale = m_structure->GetPixelScale();
  double image_scale = 1.0;
  std::unique_ptr<wxFSFile> file;
  if (pixel_scale >= 2.0) {
    file = OpenLocation(location + "@2x");
    if (file) image_scale = pixel_scale;
  }
  if (!file) file = OpenLocation(location);

  auto* cell =
      new VeskHtmlImageCell(file.get(), image_scale, width, height, 1.0, align, map_name);
  ApplyLinkAndScript(cell);
  int32_t descent = 0;
  if (tag.GetParamAsInt("DESCENT", &descent)) cell->SetDescent(descent);
  m_container->AppendCell(cell);
}
