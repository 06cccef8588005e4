#pragma once
// Names of the codes held in FIFF tag data, and the identifier's text, as the
// summary and the tag listing show them.
#include <cstdint>
#include <string>

#include "fiff/records.h"

namespace quorvel {

// "ver 1.3. LAN:00001234 00005678 2004/10/21 12:40:00"
std::string IdText(const TIdentifier& id);

// Names of codes; a code a table does not know is "???".
std::string BlockKindText(int32_t blockKind);
std::string FrameName(int32_t frame);
std::string ProjectionKindName(int32_t kind);
std::string PixelEncodingName(int32_t encoding);
std::string MriSourceName(int32_t source);
std::string BemSurfaceName(int32_t surface);

}  // namespace quorvel
