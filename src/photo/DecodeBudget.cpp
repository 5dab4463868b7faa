/*
 * Lets reserve() block until enough bytes are free, while the Reservation it returns gives them
 * back once, however often it is moved.
 */
#include "DecodeBudget.h"

#include <algorithm>
#include <utility>

namespace sabt {

DecodeBudget::Reservation::Reservation(Reservation &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
{ }

DecodeBudget::Reservation &DecodeBudget::Reservation::operator=(Reservation &&other) noexcept
{
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DecodeBudget::Reservation::~Reservation()
{
    release();
}

void DecodeBudget::Reservation::release()
{
    if (m_budget)
        m_budget->give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

DecodeBudget::Reservation DecodeBudget::reserve(std::size_t bytes)
{
    // Without this cap a request above the capacity would wait forever; with it, it waits until
    // nothing else is held.
    bytes = std::min(bytes, m_capacity);
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_capacity - m_used >= bytes; });
    m_used += bytes;
    m_peak = std::max(m_peak, m_used);
    return Reservation(this, bytes);
}

std::size_t DecodeBudget::peak() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

void DecodeBudget::give(std::size_t bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_used -= bytes;
    }
    // Wakes all waiters, since they want different amounts and a single one woken might still not
    // fit.
    m_freed.notify_all();
}

} // namespace sabt
