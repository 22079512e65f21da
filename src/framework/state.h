// Managed state: one object per type, registered while the application is built and read by
// commands. Registering a type twice, or reading one never registered, is a programming error
// that stops the process.
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace framework {

namespace detail {
void register_state(std::type_index type, const char* name, std::shared_ptr<void> object);
void* find_state(std::type_index type, const char* name);
}  // namespace detail

template <class T, class... A>
T& manage(A&&... args) {
    auto object = std::make_shared<T>(std::forward<A>(args)...);
    T& ref = *object;
    detail::register_state(std::type_index(typeid(T)), typeid(T).name(), std::static_pointer_cast<void>(object));
    return ref;
}

// The object lives until the process ends; the reference stays valid from any thread.
template <class T>
T& state() {
    return *static_cast<T*>(detail::find_state(std::type_index(typeid(T)), typeid(T).name()));
}

}  // namespace framework
