// Averaged responses, BEM models and MRI volumes. Not converted yet: these
// steps write nothing, so such files yield their measurement variables only.
#include "convert/conversion.h"

namespace quorvel {

void TConversion::WriteAveragedResponses() {}
void TConversion::WriteBemModel() {}
void TConversion::WriteMriVolume() {}

}  // namespace quorvel
