#pragma once

#include <QtGlobal>

#include <optional>

namespace manager {

// The enable and disable requests to one of the validator's readers, decided without a clock or a
// broker: the caller gives the time, publishes, and says what went out and what the reader showed.
//
// Requests go out against the flag the service last reported; the flag changes when the service
// reports back, never here. A request still on its way counts too: the opposite asked before the
// service has reported the first (a test pop-up closed at once, a login just after the idle screen
// asked for the readers) must go out, or the reader would be left as the first request set it.
// While a request is on its way it is not sent again: a reader that cannot do it, and says so at
// once, is not flooded. Once the wait is over the reader's wanted state goes again; each repeat
// waits twice as long as the one before, up to the last doubling.
class ReaderRequests
{
public:
    static constexpr int kFirstWaitMsec = 500;
    static constexpr int kDoublings = 6;

    enum class Send { Nothing, Enable, Disable };
    struct Step
    {
        Send send = Send::Nothing;
        // With nothing to send: when to decide again, in ms from now, for a request that waits; -1
        // when only a new report or a new wish can change the answer.
        qint64 lookAgainMsec = -1;
    };

    // What to send at nowMsec to a reader wanted `wanted` that last reported `reported`.
    Step next(bool wanted, bool reported, qint64 nowMsec) const;
    // The request went out at nowMsec.
    void sent(bool enable, qint64 nowMsec);
    // The reader reported its flag: showing the last request ends the wait for it.
    void reported(bool enabled);
    // The connection dropped: whatever was on its way is lost, or done without a report that could
    // reach us, and a reader whose report disagrees is asked at once.
    void reset();
    // Whether a request waits for the reader to show it.
    bool onItsWay() const { return m_sentAt.has_value(); }

private:
    std::optional<bool> m_requested; // the last request sent, none before the first
    std::optional<qint64> m_sentAt;  // while it is on its way
    int m_repeats = 0;
};

} // namespace manager
