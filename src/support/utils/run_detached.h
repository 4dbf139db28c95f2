#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// Every entry from the event loop (timers, bus deliveries, our slots, coroutines nobody
// awaits) ends here when it throws: logged as "Unhandled error", reported once, and the
// display goes on.
void reportUnhandledError(const QString& where, std::exception_ptr error) noexcept;

// Runs a coroutine nobody awaits; what escapes it is logged, never lost and never fatal.
void runDetached(QCoro::Task<void> task);

// Calls fn now; an exception it throws is reported instead of unwinding into the event loop.
template <class F, class... Args>
void guardEntry(const char* where, F&& fn, Args&&... args) noexcept {
    try {
        std::forward<F>(fn)(std::forward<Args>(args)...);
    } catch (...) {
        reportUnhandledError(QString::fromLatin1(where), std::current_exception());
    }
}

// The same as a callable, for signal connections and callbacks handed to others.
template <class F>
auto guarded(const char* where, F fn) {
    return [where, fn = std::move(fn)](auto&&... args) mutable noexcept {
        guardEntry(where, fn, std::forward<decltype(args)>(args)...);
    };
}
