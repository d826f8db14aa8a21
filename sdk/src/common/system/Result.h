/*
 * Holds a T at variant index 0 or an Error at index 1, so ok() and operator bool only check the
 * index. Only Result<> gets a default constructor; any other T must be built from a value or an
 * Error. value() and error() use std::get, which throws std::bad_variant_access when the other
 * alternative is held.
 */
#pragma once
// Either a value or an Error. Result<> carries no value: index 0 is success.

#include "common/system/Error.h"

#include <cstdint>
#include <utility>
#include <variant>

namespace vld {

struct Nothing {};

template <class T = Nothing>
class Result {
public:
    Result()
        requires std::is_same_v<T, Nothing>
        : storage(Nothing{})
    {
    }
    Result(T value)
        requires(!std::is_same_v<T, Nothing>)
        : storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : storage(std::in_place_index<1>, std::move(error))
    {
    }

    std::uint8_t index() const { return static_cast<std::uint8_t>(storage.index()); }
    bool ok() const { return storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(storage); }
    const T& value() const& { return std::get<0>(storage); }
    T&& value() && { return std::get<0>(std::move(storage)); }

    Error& error() & { return std::get<1>(storage); }
    const Error& error() const& { return std::get<1>(storage); }
    Error&& error() && { return std::get<1>(std::move(storage)); }

private:
    std::variant<T, Error> storage;
};

} // namespace vld
