// Scope guards, the one way the tree gives a flag, a counter or a setting back when a scope ends, also
// when it ends by an exception: TemporaryChange sets a variable for the life of a scope and puts the old
// value back; ScopeExit runs a step at the end of a scope (read-only flags, disabled controls and
// suspended events that an operation changes for its duration).
#pragma once

#include <exception>
#include <utility>

namespace corvane {

template <typename T> class TemporaryChange {
  public:
    TemporaryChange(T& variable, T value)
        : m_variable(variable), m_old(std::exchange(variable, std::move(value))) {}
    ~TemporaryChange() { m_variable = std::move(m_old); }
    TemporaryChange(const TemporaryChange&) = delete;
    TemporaryChange& operator=(const TemporaryChange&) = delete;

  private:
    T& m_variable;
    T m_old;
};

template <typename Step> class ScopeExit {
  public:
    explicit ScopeExit(Step step) : m_step(std::move(step)) {}
    ~ScopeExit() {
        try {
            m_step();
        } catch (const std::exception&) {
            // Giving back a setting must not replace the error that ended the scope.
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    Step m_step;
};

} // namespace corvane
