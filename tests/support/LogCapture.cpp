#include "support/LogCapture.h"

namespace {
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture()
{
    Q_ASSERT(!g_current);
    g_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_current)
        g_current->m_lines.append({type, text});
    // A fatal message still takes its usual way out.
    if (type == QtFatalMsg && g_current && g_current->m_previous)
        g_current->m_previous(type, context, text);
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
