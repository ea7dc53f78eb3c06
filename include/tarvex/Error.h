// Errors as values: the result of an operation that may fail.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tarvex {

/// Why an operation failed.
struct Error {
    /// What went wrong, for people: "PATH[:LINE]: what", path included where
    /// there is one.
    std::string message;

    enum Kind {
        Failed,  ///< an input could not be read or an output not written
        Refused, ///< the request itself is wrong (an option or a folder that cannot be used)
    };
    Kind kind = Failed;
};

/// A value of type T, or the Error that kept the operation from making one.
///
/// Test it before use: value() and the operators assert that there is a
/// value, error() that there is none.
template <class T> class [[nodiscard]] Expected {
  public:
    /// A result holding value.
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    /// A failure.
    Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    /// True when there is a value.
    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; there must be one.
    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// Why there is no value; there must be none.
    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

  private:
    std::variant<T, Error> state_;
};

/// The result of an operation that gives nothing but may fail.
template <> class [[nodiscard]] Expected<void> {
  public:
    /// Success.
    Expected() = default;
    /// A failure.
    Expected(Error error) : error_(std::move(error)), failed_(true) {}

    /// True on success.
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    /// Why it failed; it must have.
    const Error& error() const {
        assert(failed_);
        return error_;
    }

  private:
    Error error_;
    bool failed_ = false;
};

} // namespace tarvex
