#pragma once
// EXPECT_THROW_MSG(statement, Type, text): the statement throws a Type whose
// message holds text. The type and the message in one line.
#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace quorvel::test {

template <typename Type, typename Statement>
::testing::AssertionResult ThrowsWith(Statement&& statement, const std::string& text, const char* typeName) {
  try {
    statement();
  } catch (const Type& e) {
    if (std::string(e.what()).find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the message \"" << e.what() << "\" does not hold \"" << text << "\"";
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "threw another type than " << typeName << ": " << e.what();
  }
  return ::testing::AssertionFailure() << "threw no " << typeName;
}

}  // namespace quorvel::test

#define EXPECT_THROW_MSG(statement, Type, text) \
  EXPECT_TRUE(::quorvel::test::ThrowsWith<Type>([&] { statement; }, text, #Type))
