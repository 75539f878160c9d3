// The error boundary of handlers connected to Qt signals. Qt does not let an
// exception pass through a signal, so every connected handler runs inside
// one: the silent abort ends the action quietly, any other error shows the
// unexpected-error message, and the program goes on.
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/ui/Application.h"

#include <concepts>
#include <utility>

namespace corvane::ui {

template <typename Handler>
void RunGuarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const EAbort&) {
        // The user was told already.
    } catch (const std::exception& error) {
        Application::ShowUnexpectedError(error);
    } catch (...) {
        Application::ShowUnexpectedError(Exception("An unknown error occurred"));
    }
}

// Wraps a handler for connect().
template <typename Handler>
auto Guarded(Handler handler) {
    // Constrained, so that connect() can tell how many signal arguments it takes.
    return [handler = std::move(handler)](auto&&... args)
               requires std::invocable<const Handler&, decltype(args)...>
    {
        RunGuarded([&] { handler(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace corvane::ui
