/*
 * Keeps the request state: next only reads it, while sent, reported and reset change it as the
 * caller reports what happened.
 */
#include "Peripheral/ReaderRequests.h"

#include <algorithm>

namespace manager {

ReaderRequests::Step ReaderRequests::next(bool wanted, bool reported, qint64 nowMsec) const
{
    if (reported == wanted && (!m_requested || *m_requested == wanted))
        return {};
    if (m_requested == wanted && m_sentAt) {
        // The wait doubles with each repeat: after three repeats it is 500 << 3 = 4000 ms, so with
        // 1500 ms gone, 2500 ms remain.
        const qint64 left = (qint64(kFirstWaitMsec) << m_repeats) - (nowMsec - *m_sentAt);
        if (left > 0)
            return {Send::Nothing, left};
    }
    return {wanted ? Send::Enable : Send::Disable, -1};
}

void ReaderRequests::sent(bool enable, qint64 nowMsec)
{
    // The same request again, still not shown: the next one waits longer.
    const bool repeat = m_requested == enable && m_sentAt;
    // Capped at six doublings, the longest wait is 500 << 6 = 32000 ms.
    m_repeats = repeat ? std::min(m_repeats + 1, kDoublings) : 0;
    m_requested = enable;
    m_sentAt = nowMsec;
}

void ReaderRequests::reported(bool enabled)
{
    if (m_requested == enabled)
        reset();
}

void ReaderRequests::reset()
{
    m_sentAt.reset();
    m_repeats = 0;
}

} // namespace manager
