#pragma once
// Reads MAT-files back through libmatio, an independent reader, for tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

struct TMatVar {
  std::string Name;
  int ClassType = 0;          // matio's matio_classes value
  std::vector<size_t> Dims;
  std::vector<double> Values;  // numeric data converted to double, column-major
  std::vector<std::string> Cells;  // char cells of a cell array
  std::string Text;                // a char variable
};

// All variables of the file in file order; fails the test (throws) when
// libmatio cannot open the file or read a variable's data.
std::vector<TMatVar> ReadMatFile(const std::string& path);

// The variables with the given name (a file may hold several of one name).
std::vector<TMatVar> VarsNamed(const std::vector<TMatVar>& vars, const std::string& name);
// Names of all variables in order, joined by blanks.
std::string VarNames(const std::vector<TMatVar>& vars);
// The same without the variables every conversion of a FIFF file ends with,
// which say which file and measurement it is: the names of what it converts.
std::string ContentNames(const std::vector<TMatVar>& vars);

// Whether two outputs of one input, written by two runs, hold the same bytes
// after the header's text (from byte 116: the time of writing and the run
// identifier), the run identifier their manifests name (the last element of
// a converted recording's file) left out. Compared a piece at a time: the
// outputs may be hundreds of megabytes.
::testing::AssertionResult SameApartFromTheRun(const std::string& a, const std::string& b);

}  // namespace quorvel::test
