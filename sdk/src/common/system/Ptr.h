#pragma once
// Shared ownership for every long-lived object of the program.
//
// Boost's smart pointers are used throughout (not std's) because listeners
// are tied to lifetimes through boost::enable_shared_from_raw, which can hand
// out an owning token even from inside a constructor.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/enable_shared_from_raw.hpp>
#include <boost/weak_ptr.hpp>

namespace vld {

template <class T>
using ptr = boost::shared_ptr<T>;

template <class T>
using weakPtr = boost::weak_ptr<T>;

// Base of objects that hand out shared handles to themselves from a plain pointer.
using SharedFromRaw = boost::enable_shared_from_raw;

template <class T, class... Args>
ptr<T> makePtr(Args&&... args)
{
    return boost::make_shared<T>(std::forward<Args>(args)...);
}

template <class T>
ptr<T> sharedFromRaw(T* object)
{
    return boost::static_pointer_cast<T>(boost::shared_from_raw(object));
}

} // namespace vld
