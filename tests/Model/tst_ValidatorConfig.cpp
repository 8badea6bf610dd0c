/*
 * Tests ValidatorConfig's setters, which emit their change signal only when the value differs, and
 * checks that the same values can be written through QObject::setProperty.
 */
#include "Model/ValidatorConfig.h"
#include "support/SignalRecorder.h"

#include <QtTest>

class tst_ValidatorConfig : public QObject
{
    Q_OBJECT
private slots:
    void setters();
};

void tst_ValidatorConfig::setters()
{
    ValidatorConfig config;
    SignalRecorder recorder(&config);
    // These equal the defaults (0, false and an empty URL), so no signal fires.
    config.setPassbackSecs(0);
    config.setPassbackQrEnabled(false);
    config.setObuUrl(QUrl());
    QCOMPARE(recorder.names(), QStringList());

    // The second of each identical pair of calls emits nothing.
    config.setPassbackSecs(30);
    config.setPassbackSecs(30);
    config.setPassbackQrEnabled(true);
    config.setObuUrl(QUrl("mqtt://obu.local:1883"));
    config.setObuUrl(QUrl("mqtt://obu.local:1883"));
    QCOMPARE(recorder.names(),
             (QStringList{"passbackSecsChanged", "passbackQrEnabledChanged", "obuUrlChanged"}));

    // Written from the settings screen through the properties.
    recorder.clear();
    // setProperty returns true here only because obuUrl and passbackSecs are declared, writable
    // properties.
    QVERIFY(config.setProperty("obuUrl", QUrl("mqtt://other:1884")));
    QVERIFY(config.setProperty("passbackSecs", 45));
    QCOMPARE(config.obuUrl(), QUrl("mqtt://other:1884"));
    QCOMPARE(config.passbackSecs(), 45);
    QCOMPARE(recorder.names(), (QStringList{"obuUrlChanged", "passbackSecsChanged"}));
}

QTEST_GUILESS_MAIN(tst_ValidatorConfig)
#include "tst_ValidatorConfig.moc"
