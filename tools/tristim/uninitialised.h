// An allocator whose containers leave new elements of a plain record as
// they find the memory (its initialisers not run), for results that are all
// written on the threads that compute them: sizing a vector of a file's
// results then costs no pass over its bytes on one thread.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tristim::cli {

template <typename T>
struct Uninitialised : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = Uninitialised<U>;
    };
    Uninitialised() = default;
    template <typename U>
    Uninitialised(const Uninitialised<U>&) noexcept {}  // NOLINT: as std::allocator converts

    // A record whose copy is its bytes lives in the memory it is given.
    template <typename U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>, "a plain record");
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace tristim::cli
