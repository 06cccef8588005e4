// The measurement-information variables written before the raw data.
// Placeholder steps: each writes nothing until it is built.
#include "convert/conversion.h"

namespace quorvel {

void TConversion::WriteChannelInformation() {}
void TConversion::WriteProjectionVectors() {}
void TConversion::WriteDigitizedPoints() {}
void TConversion::WriteTransformations() {}
void TConversion::WriteChannelNames() {}
void TConversion::WriteExamDate() {}
void TConversion::WriteExaminee() {}

}  // namespace quorvel
