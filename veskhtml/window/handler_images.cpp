// Pictures in the HTML handler (html_handler.h): the img element, its file
// (the "@2x" variant first on a display of pixel scale 2 or more) and its
// cell, which takes the current link and script position.  Every location
// of a page is opened and decoded once; its cells and backgrounds share
// the picture.
#include "veskhtml/window/html_handler.h"

#include <wx/filesys.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/picture.h"
#include "veskhtml/reader/location.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

std::unique_ptr<wxFSFile> VeskQDHTMLHandler::OpenLocation(const wxString& location) const {
  wxFileSystem* fs = m_structure->GetFS();
  if (!fs || !VeskIsAllowedImageLocation(location)) return nullptr;
  return std::unique_ptr<wxFSFile>(fs->OpenFile(location, wxFS_READ | wxFS_SEEKABLE));
}

const VeskQDHTMLHandler::PictureEntry& VeskQDHTMLHandler::PictureAt(const wxString& location,
                                                                    double image_scale) {
  const PictureKey key(location, image_scale);
  auto found = m_pictures.find(key);
  if (found != m_pictures.end()) return found->second;
  PictureEntry entry;
  std::unique_ptr<wxFSFile> file = OpenLocation(location);
  entry.opened = file != nullptr;
  entry.picture = VeskHtmlPicture::Load(file.get(), image_scale);
  return m_pictures.emplace(key, entry).first->second;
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

  // A high-resolution variant that opens is taken even when it does not
  // decode.
  const double pixel_scale = m_structure->GetPixelScale();
  const PictureEntry* entry = nullptr;
  if (pixel_scale >= 2.0) entry = &PictureAt(location + "@2x", pixel_scale);
  if (!entry || !entry->opened) entry = &PictureAt(location, 1.0);

  auto* cell = new VeskHtmlImageCell(entry->picture, width, height, 1.0, align, map_name);
  ApplyLinkAndScript(cell);
  int32_t descent = 0;
  if (tag.GetParamAsInt("DESCENT", &descent)) cell->SetDescent(descent);
  m_container->AppendCell(cell);
}
