#pragma once

#include "db/Error.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace sabt {

namespace background {

// Runs job on a thread of its own: a call is never queued behind another that
// is still running, an abandoned one included. At the program's end the
// calls still running are waited for; each is bounded by its own timeout.
void start(std::function<void()> job);

// How many calls have not ended yet, abandoned ones included.
int running();

} // namespace background

// One blocking call (opening a connection, listing databases or servers) run
// off the caller's thread, so that the window goes on painting and taking
// input meanwhile. Its outcome reaches the receiver's thread through done or
// failed, unless the call was abandoned first. An abandoned call still runs to
// its end (a driver cannot be stopped in the middle of a login) and then drops
// its result on its own thread: a connection it opened is closed there and
// never reaches the caller. Destroying the BackgroundCall abandons it, so the
// receiver keeps it as a member and outlives it.
template <typename T> class BackgroundCall {
public:
    using Done = std::function<void(T)>;
    using Failed = std::function<void(const Error &)>;

    BackgroundCall(QObject *receiver, std::function<T()> call, Done done, Failed failed)
        : m_state(std::make_shared<State>())
    {
        background::start([state = m_state, receiver, call = std::move(call), done = std::move(done),
                              failed = std::move(failed)] {
            std::function<void()> deliver;
            try {
                auto value = std::make_shared<T>(call());
                deliver = [done, value] { done(std::move(*value)); };
            } catch (const std::exception &error) {
                deliver = [failed, error = Error(errorText(error), errorLogText(error))] { failed(error); };
            }
            // Under the lock the receiver is known to be alive: it abandons
            // the call, under the same lock, before it goes.
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (state->abandoned)
                return;
            QMetaObject::invokeMethod(
                receiver,
                [state, deliver] {
                    if (!state->abandoned)
                        deliver();
                },
                Qt::QueuedConnection);
        });
    }

    ~BackgroundCall() { abandon(); }
    BackgroundCall(const BackgroundCall &) = delete;
    BackgroundCall &operator=(const BackgroundCall &) = delete;

    // Neither done nor failed will be called.
    void abandon()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->abandoned = true;
    }

private:
    struct State {
        std::mutex mutex;
        std::atomic<bool> abandoned = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace sabt
