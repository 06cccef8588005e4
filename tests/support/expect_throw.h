#pragma once
// EXPECT_THROW_MSG(statement, Type, text): the statement throws a Type whose
// message holds text. EXPECT_THROW_WHOLE(statement, Type, message): its
// message is exactly message, where the whole message is the point. The type
// and the message in one line.
#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace quorvel::test {

template <typename Type, typename Statement>
::testing::AssertionResult ThrowsWith(Statement&& statement, const std::string& text, const char* typeName,
                                      bool whole = false) {
  try {
    statement();
  } catch (const Type& e) {
    const std::string message = e.what();
    if (whole ? message == text : message.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the message \"" << e.what() << (whole ? "\" is not \"" : "\" does not hold \"")
                                         << text << "\"";
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "threw another type than " << typeName << ": " << e.what();
  }
  return ::testing::AssertionFailure() << "threw no " << typeName;
}

}  // namespace quorvel::test

#define EXPECT_THROW_MSG(statement, Type, text) \
  EXPECT_TRUE(::quorvel::test::ThrowsWith<Type>([&] { statement; }, text, #Type))
#define EXPECT_THROW_WHOLE(statement, Type, message) \
  EXPECT_TRUE(::quorvel::test::ThrowsWith<Type>([&] { statement; }, message, #Type, true))
