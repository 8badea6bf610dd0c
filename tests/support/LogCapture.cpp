/*
 * Gathers log messages through a process-wide Qt message handler that appends each one to the
 * innermost live capture, found through a static pointer. Constructing a capture pushes it and its
 * predecessor handler; destroying it restores both, so nested captures must end in reverse order
 * of creation.
 */
#include "support/LogCapture.h"

namespace {
LogCapture* current = nullptr;
} // namespace

LogCapture::LogCapture() : m_outer(current)
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    current = m_outer;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Line& line : m_lines)
        if (line.type == type)
            result.append(line.text);
    return result;
}

QStringList LogCapture::texts() const
{
    QStringList result;
    for (const Line& line : m_lines)
        result.append(line.text);
    return result;
}

QStringList LogCapture::startingWith(const QString& prefix) const
{
    QStringList result;
    for (const Line& line : m_lines)
        if (line.text.startsWith(prefix))
            result.append(line.text);
    return result;
}

int LogCapture::count(QtMsgType type, const QString& prefix) const
{
    int n = 0;
    for (const Line& line : m_lines)
        n += line.type == type && line.text.startsWith(prefix);
    return n;
}

bool LogCapture::contains(const QString& fragment) const
{
    for (const Line& line : m_lines)
        if (line.text.contains(fragment))
            return true;
    return false;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (current)
        current->m_lines.append({type, text});
    // Only fatal messages are handed on to the previous handler; every other message is kept here
    // and printed nowhere.
    if (type == QtFatalMsg && current && current->m_previous)
        current->m_previous(type, context, text);
}
