#include "FuzzSupport.h"

#include "Model/Transaction.h"

#include <QJsonDocument>

// A validation result as the validator service sends it: the JSON text of the transaction.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    const QByteArray text = FuzzSupport::bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    Transaction transaction(doc.object());
    FuzzSupport::readProperties(transaction);
    (void)transaction.toMap();
    (void)Transaction::convertTimestamp(QString::fromUtf8(text));
    return 0;
}
