#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace sabt {

// The memory that photo decodes running at the same time may take together,
// so that an import needs no more on a machine with many cores than on one
// with two. A decode reserves its estimate before it starts and gives it back
// when it ends; a reservation waits while the others hold too much of the
// budget. One larger than the whole budget waits until it is alone.
class DecodeBudget {
public:
    explicit DecodeBudget(std::size_t bytes)
        : m_capacity(bytes)
    { }
    DecodeBudget(const DecodeBudget &) = delete;
    DecodeBudget &operator=(const DecodeBudget &) = delete;

    // Bytes held from a budget until it is destroyed.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation &&other) noexcept;
        Reservation &operator=(Reservation &&other) noexcept;
        ~Reservation();

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget *budget, std::size_t bytes)
            : m_budget(budget)
            , m_bytes(bytes)
        { }
        void release();

        DecodeBudget *m_budget = nullptr;
        std::size_t m_bytes = 0;
    };

    // Waits until bytes (at most the whole budget) are free and holds them.
    Reservation reserve(std::size_t bytes);
    // The most that was held at one time.
    std::size_t peak() const;

private:
    void give(std::size_t bytes);

    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    const std::size_t m_capacity;
    std::size_t m_used = 0;
    std::size_t m_peak = 0;
};

} // namespace sabt
