// TPMathObj: the common base of the library's stream classes.
#pragma once

class TPMathObj {
 public:
  TPMathObj() noexcept = default;
  virtual ~TPMathObj() = default;
  TPMathObj(const TPMathObj&) = delete;
  TPMathObj& operator=(const TPMathObj&) = delete;
};
