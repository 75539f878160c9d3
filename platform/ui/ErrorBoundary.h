// The error boundary of handlers connected to Qt signals. Qt does not let an
// exception pass through a signal, so every connected handler runs inside
// one: the silent abort ends the action quietly, any other error shows the
// unexpected-error message, and the program goes on.
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/ui/Application.h"

#include <QObject>

#include <concepts>
#include <functional>
#include <type_traits>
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

// Wraps a method of `receiver` for connect(): it runs inside the boundary.
template <typename Receiver, typename Method>
requires std::is_member_function_pointer_v<Method>
auto GuardedMethod(Receiver* receiver, Method method) {
    return [ receiver,
             method ](auto&&... args) requires std::invocable<const Method&, Receiver*, decltype(args)...> {
        RunGuarded([&] { std::invoke(method, receiver, std::forward<decltype(args)>(args)...); });
    };
}

// connect() for our own handlers: a method of the receiver or a callable, run inside the boundary. Qt's
// own slots (QWidget::update, QDialog::accept) are connected directly.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        return QObject::connect(sender, signal, receiver, GuardedMethod(receiver, handler));
    } else {
        return QObject::connect(sender, signal, receiver, Guarded(std::move(handler)));
    }
}

} // namespace corvane::ui
