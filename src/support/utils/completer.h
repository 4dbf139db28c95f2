#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

// A one-shot completion that coroutines can await: completed once with success or an error;
// later completions are ignored. Waiters resume synchronously on the completing thread.
class Completer {
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->done; }
    void complete() { finish(nullptr); }
    void completeError(std::exception_ptr error) { finish(std::move(error)); }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
        }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    void finish(std::exception_ptr error) {
        auto state = m_state;
        if (state->done) return;
        state->done = true;
        state->error = std::move(error);
        auto waiters = std::move(state->waiters);
        for (auto h : waiters) h.resume();
    }

    std::shared_ptr<State> m_state;
};
