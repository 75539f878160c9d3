// Sets a variable for the life of a scope and puts the old value back, also
// when the scope is left by an exception. Flags and counters ("applying",
// "following the cursor") are reset this way everywhere in the window layer.
#pragma once

#include <utility>

namespace corvane::ui {

template <typename T>
class TemporaryChange {
public:
    TemporaryChange(T& variable, T value) : m_variable(variable), m_old(std::exchange(variable, std::move(value))) {}
    ~TemporaryChange() { m_variable = std::move(m_old); }
    TemporaryChange(const TemporaryChange&) = delete;
    TemporaryChange& operator=(const TemporaryChange&) = delete;

private:
    T& m_variable;
    T m_old;
};

} // namespace corvane::ui
