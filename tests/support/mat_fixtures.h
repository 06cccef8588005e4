#pragma once
// Helpers for the tests of the MAT writer: arrays written from plain values,
// a sink that records every write (observed_output.h), and a file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "matfile/mat_element.h"
#include "matfile/mat_writer.h"
#include "support/observed_output.h"

namespace quorvel::test {

using TBytes = std::vector<uint8_t>;

// A whole numeric array of class cls, each value put as that class.
void WriteArray(TMatWriter& writer, TMatClass cls, const std::string& name, const TMatDims& dims,
                const std::vector<double>& values);

// The bytes of a file.
TBytes ReadFileBytes(const std::string& path);

// The sizes of the writes that follow the first bytes of a file (its header
// and an element's start, say); empty when the writes do not meet that
// boundary exactly.
std::vector<size_t> WritesAfter(const std::vector<size_t>& writes, size_t bytes);

}  // namespace quorvel::test
