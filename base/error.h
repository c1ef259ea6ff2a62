#pragma once

// The one error shape of the suite's cores, of base/ and of the link.
//
// A failure is an Error: a code that tests and callers branch on, and a
// message for people that names what was expected and what was found
// ("card image: expected 131072 bytes, found 4096"). Functions that produce
// a value return Result<T>; functions that only succeed or fail return
// Status (Result<void>). Nothing throws across a core's interface.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

enum class ErrorCode : uint8_t {
  Io,          // a file or device could not be opened, read or written
  NotFound,    // what was named does not exist
  TooLarge,    // larger than the limit of what it is
  Truncated,   // ended before what its layout needs
  BadFormat,   // not the layout it must have (wrong magic, field out of range)
  BadValue,    // a value given by the user or a caller is out of range
  Unsupported, // a valid layout this system does not handle
  SameFile,    // an output would overwrite the input it comes from
  Changed,     // what was listed (a card's directory) changed since: nothing was done
  Refused,     // the other end said no (a status word, a refused service)
  Link,        // the link to the cartridge failed
};

class Error {
public:
  Error(ErrorCode code, std::string message) : m_code(code), m_message(std::move(message)) {}

  ErrorCode Code() const { return m_code; }
  const std::string& Message() const { return m_message; }

  // The same error with "context: " before its message ("codes.txt: ...").
  Error In(const std::string& context) const { return Error(m_code, context + ": " + m_message); }

private:
  ErrorCode m_code;
  std::string m_message;
};

// A value or the error that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
  Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

  bool Ok() const { return m_state.index() == 0; }
  explicit operator bool() const { return Ok(); }

  // Only on success.
  T& Value() & { return std::get<0>(m_state); }
  const T& Value() const& { return std::get<0>(m_state); }
  T&& Value() && { return std::get<0>(std::move(m_state)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // Only on failure.
  const Error& Failure() const { return std::get<1>(m_state); }

private:
  std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)) {}

  bool Ok() const { return !m_error.has_value(); }
  explicit operator bool() const { return Ok(); }
  const Error& Failure() const { return *m_error; }

private:
  std::optional<Error> m_error;
};

using Status = Result<void>;

} // namespace base
