#pragma once
// The one way the windows and the reports read a picture file (a heading's
// logo or signature), so a logo previews exactly as it prints: JPEG through
// the project's decoder, PNG and BMP through Qt's image reader, told apart by
// their contents rather than their names.

#include <QImage>
#include <QSize>
#include <string>

struct DecodedPicture;

// The picture in path; a null image when there is nothing to show. A path that
// names no file (missing, a folder, another system's "C:\..." path) gives null
// silently; a file that is there but does not decode gives null and one trace
// line naming it. Never throws. A JPEG larger than twice target (when given)
// is decoded at a reduced scale that still covers target.
QImage loadPicture(const std::string& path, QSize target = {});

// The decoder's RGB rows as an image.
QImage toQImage(const DecodedPicture& picture);
