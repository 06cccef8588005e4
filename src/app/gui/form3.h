#pragma once
// TForm3: an empty form, created at start-up after TForm2 and never shown.

namespace quorvel {

class TForm3 {
 public:
  const char* Caption = "mathematica";
};

}  // namespace quorvel
