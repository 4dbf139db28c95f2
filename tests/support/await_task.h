#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

#include <QCoro/QCoroTask>

// Runs the event loop until `task` is done and hands back its value or rethrows its failure.
// (QCoro::waitFor of QCoro 0.8 never returns when the task fails.)
template <class T>
T awaitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                auto value = co_await task;
                result = std::move(value);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
