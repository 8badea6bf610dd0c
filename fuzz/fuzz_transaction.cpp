#include "FuzzSupport.h"

#include "Common/JsonText.h"
#include "Model/Transaction.h"

#include <QJsonDocument>

// A validation result as the validator service sends it: the JSON text of the transaction, read
// as the proxies read every payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    const QByteArray text = FuzzSupport::bytes(data, size);
    QString error;
    const QJsonDocument doc = JsonText::parse(text, &error);
    Transaction transaction(doc.object());
    FuzzSupport::readProperties(transaction);
    (void)transaction.toMap();
    (void)Transaction::convertTimestamp(QString::fromUtf8(text));
    return 0;
}
