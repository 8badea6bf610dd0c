/*
 * Decides which readers must read for a given Situation. With the ignition off, neither reader
 * reads. During a session, each reader reads only for its pop-up bits. Otherwise both readers
 * follow the validator's status and the current screen together.
 */
#include "ReaderRule.h"

#include <QStringList>

ReaderRule::Readers ReaderRule::wanted(const Situation& situation)
{
    // The vehicle is off and the system shuts down soon; a result would be neither shown nor heard.
    if (!situation.ignition)
        return {};
    // Example: popups BarcodeTest | ConfigQr gives rfid false and barcode true.
    if (situation.sessionActive)
        return {(situation.popups & RfidTest) != 0, (situation.popups & (BarcodeTest | ConfigQr)) != 0};
    // A "degraded" validator still serves, but only on a passenger screen.
    const bool serving = (situation.status == "online" || situation.status == "degraded") &&
                         servesPassengers(situation.screen);
    return {serving, serving};
}

bool ReaderRule::servesPassengers(const QString& screen)
{
    static const QStringList screens{"ScanScreens", "ScanCard",     "ScanBarcode", "Valid",
                                     "Invalid",     "AlreadyValid", "Retry",       "Login"};
    return screens.contains(screen);
}

ReaderRule::Popup ReaderRule::popupNamed(const QString& name)
{
    if (name == "rfidTest")
        return RfidTest;
    if (name == "barcodeTest")
        return BarcodeTest;
    if (name == "configQr")
        return ConfigQr;
    return NoPopup;
}
