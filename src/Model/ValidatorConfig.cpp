/*
 * Holds the validator settings a technician may edit. Each setter stores a new value and emits its
 * signal, returning early when nothing changes so bindings are not re-evaluated.
 */
#include "Model/ValidatorConfig.h"

ValidatorConfig::ValidatorConfig(QObject* parent) : QObject(parent) {}

void ValidatorConfig::setObuUrl(const QUrl& url)
{
    if (m_obuUrl == url)
        return;
    m_obuUrl = url;
    emit obuUrlChanged();
}

void ValidatorConfig::setPassbackSecs(int secs)
{
    if (m_passbackSecs == secs)
        return;
    m_passbackSecs = secs;
    emit passbackSecsChanged();
}

void ValidatorConfig::setPassbackQrEnabled(bool enabled)
{
    if (m_passbackQrEnabled == enabled)
        return;
    m_passbackQrEnabled = enabled;
    emit passbackQrEnabledChanged();
}
