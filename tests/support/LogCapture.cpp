#include "support/LogCapture.h"

namespace {
LogCapture* gCapture = nullptr;
}

LogCapture::LogCapture()
{
    Q_ASSERT(!gCapture);
    gCapture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    gCapture = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (gCapture) {
        gCapture->m_lines.append({type, text});
        if (gCapture->m_previous)
            gCapture->m_previous(type, context, text);
    }
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Line& line : m_lines)
        if (line.type == type)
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
