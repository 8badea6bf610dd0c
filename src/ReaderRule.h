#pragma once

#include <QString>

// Whether the card reader and the barcode reader must be reading, from what the program knows.
// The one place that decides it: GUIManager applies the answer whenever one of these changes, on
// every report of the readers and on every broker connection.
//
// Outside a technician's session the readers serve passengers exactly while the validator is
// "online" or "degraded", the vehicle is on and the screen is one a passenger is served on. During
// a session nobody is served: a reader reads only for the technician's pop-up that needs it.
class ReaderRule
{
public:
    // The technician's pop-ups that need a reader.
    enum Popup {
        NoPopup = 0,
        RfidTest = 0x1,    // the diagnostics' card test
        BarcodeTest = 0x2, // the diagnostics' barcode test
        ConfigQr = 0x4,    // the configuration barcode ("Scan Config QR")
    };

    struct Situation
    {
        bool sessionActive = false;
        bool ignition = true;
        QString screen;
        QString status; // the validator's
        int popups = NoPopup;
    };

    struct Readers
    {
        bool rfid = false;
        bool barcode = false;
        bool operator==(const Readers& other) const { return rfid == other.rfid && barcode == other.barcode; }
    };

    static Readers wanted(const Situation& situation);
    // A screen on which a passenger's tap is shown and heard ("Login" too: nobody is logged in yet).
    static bool servesPassengers(const QString& screen);
    // The pop-up of that name ("rfidTest", "barcodeTest", "configQr"), NoPopup for any other.
    static Popup popupNamed(const QString& name);
};
