// Runs a step when a scope ends, however it ends: the read-only flags,
// disabled controls and suspended events that an operation changes for its
// duration are given back this way, also when the operation fails.
#pragma once

#include <exception>
#include <utility>

namespace corvane {

template <typename Step> class TFinally {
  public:
    explicit TFinally(Step step) : m_step(std::move(step)) {}
    ~TFinally() {
        try {
            m_step();
        } catch (const std::exception&) {
            // Giving back a setting must not replace the error that ended the scope.
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

  private:
    Step m_step;
};

} // namespace corvane
