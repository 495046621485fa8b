// A callable for the many small lambdas the type registry keeps (each capturing a member
// pointer or nothing). std::function makes a virtual table, clone and destroy functions and a
// type name for every one of them, a few hundred kilobytes over all registered kinds; this
// keeps one function pointer and the lambda's bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
/// Callables copied and destroyed as plain bytes, small enough for `capacity`.
template <class F, std::size_t capacity, class R, class... A>
concept HeldBytewise =
    std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> && sizeof(F) <= capacity
    && alignof(F) <= alignof(std::max_align_t) && std::is_invocable_r_v<R, const F&, A...>;
}  // namespace detail

template <class Signature>
class SmallFunction;

template <class R, class... A>
class SmallFunction<R(A...)> {
public:
    /// The largest callable held: two member pointers, or a setter and a getter.
    static constexpr std::size_t kCapacity = 4 * sizeof(void*);

    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}

    /// Holds a copy of `f`; only callables that are copied byte for byte and fit are taken,
    /// so copying and destroying need no code of their own.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, SmallFunction> &&
             detail::HeldBytewise<std::decay_t<F>, kCapacity, R, A...>) SmallFunction(F&& f)
        : call_(&Call<std::decay_t<F>>) {
        ::new (static_cast<void*>(bytes_)) std::decay_t<F>(std::forward<F>(f));
    }

    /// Calls the callable held; an empty one throws std::bad_function_call, as std::function.
    R operator()(A... args) const { return call_(bytes_, std::forward<A>(args)...); }
    explicit operator bool() const { return call_ != &Empty; }

private:
    static R Empty(const unsigned char*, A...) { throw std::bad_function_call(); }

    template <class F>
    static R Call(const unsigned char* bytes, A... args) {
        return (*std::launder(reinterpret_cast<const F*>(bytes)))(std::forward<A>(args)...);
    }

    R (*call_)(const unsigned char*, A...) = &Empty;
    alignas(std::max_align_t) unsigned char bytes_[kCapacity] = {};
};

}  // namespace engine
