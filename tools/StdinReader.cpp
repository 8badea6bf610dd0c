/*
 * Splits raw standard-input bytes into trimmed UTF-8 lines. Each notification reads up to 1024
 * bytes, appends them to m_buffer and emits every complete line, keeping the rest for the next
 * read. At end of input or on a hard read error, the notifier is disabled, any unterminated rest
 * is emitted as a last line, and then closed() is sent.
 */
#include "StdinReader.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <unistd.h>

namespace sim {

namespace {

// A runaway line without a newline is cut here rather than growing without bound.
const int kMaxLine = 4096;

} // namespace

StdinReader::StdinReader(QObject* parent) : QObject(parent)
{
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StdinReader::onReadable);
}

void StdinReader::onReadable()
{
    char chunk[1024];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // These errors are transient: the notifier fires again when data is ready.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        m_notifier->setEnabled(false);
        if (!m_buffer.isEmpty())
            emit lineRead(QString::fromUtf8(m_buffer).trimmed());
        m_buffer.clear();
        emit closed();
        return;
    }
    m_buffer.append(chunk, int(count));
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        emit lineRead(QString::fromUtf8(line).trimmed());
    }
    // Trimming also removes a carriage return before the newline. Past the limit, only the first
    // 4096 bytes are emitted and the rest is dropped: 5000 bytes without a newline lose the last
    // 904.
    if (m_buffer.size() > kMaxLine) {
        emit lineRead(QString::fromUtf8(m_buffer.left(kMaxLine)).trimmed());
        m_buffer.clear();
    }
}

} // namespace sim
