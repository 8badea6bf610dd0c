/*
 * Generates fuzz messages for the soak tool from real messages read from a topic-tab-payload file.
 * next picks a random seed message, keeps its topic and swaps the payload for random bytes, an
 * empty payload, the seed unchanged or a mutated copy, drawing again whenever keepsConnection
 * refuses the result. Every random choice goes through below, which draws from one mt19937 seeded
 * in the constructor, so the same seed and seed list give the same message sequence.
 */
#include "MessageMutator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

MessageMutator::MessageMutator(const QList<Message>& seeds, quint32 seed) : m_seeds(seeds), m_random(seed) {}

// error must point to a QString; it is written only on failure, and callers check it rather than
// the list.
QList<MessageMutator::Message> MessageMutator::readSeeds(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> seeds;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int tab = line.indexOf('\t');
        // A line without a tab, or with an empty topic, fails the whole read; only the first tab
        // splits, so a payload may contain tabs.
        if (tab <= 0) {
            *error = "no tab in: " + QString::fromUtf8(line.left(80));
            return {};
        }
        seeds.append({QString::fromUtf8(line.left(tab)), line.mid(tab + 1)});
    }
    // An empty result is an error, which keeps the soak tool from building a mutator with no
    // seeds.
    if (seeds.isEmpty())
        *error = QStringLiteral("no messages");
    return seeds;
}

int MessageMutator::below(int bound)
{
    // Returns 0 to bound-1, e.g. below(9) is m_random() % 9; bounds of 0 or 1 return 0 without a
    // draw, so callers can pass the size of empty data.
    return bound <= 1 ? 0 : int(m_random() % quint32(bound));
}

QByteArray MessageMutator::hostileValue()
{
    static const QList<QByteArray> values = {
        "null",
        "-1",
        "0",
        "2147483648",
        "-2147483649",
        "4294967301",
        "1e308",
        "-1e308",
        "1e-320",
        "NaN",
        "\"\"",
        "\"\\u0000\"",
        "[]",
        "{}",
        "[[[[[[[[[[]]]]]]]]]]",
        "true",
        "\"#\"",
        "\"tessel/+\"",
        "\"\\ud800\"",
        "18446744073709551616",
        "0.5",
    };
    // One time in eight the value is a JSON string of 0 to 2999 'x' characters; otherwise one of
    // the fixed tokens, picked evenly.
    if (below(8) == 0)
        return '"' + QByteArray(below(3000), 'x') + '"';
    return values.at(below(values.size()));
}

QByteArray MessageMutator::mutate(const QByteArray& payload)
{
    QByteArray out = payload;
    // One to four rounds, each editing the result of the round before.
    const int rounds = 1 + below(4);
    for (int r = 0; r < rounds; ++r) {
        const int size = out.size();
        switch (below(9)) {
        case 0: // flip a bit
            if (size > 0)
                out[below(size)] = char(out.at(below(size)) ^ (1 << below(8)));
            break;
        case 1: // insert a byte
            // Position 0 to size inclusive, so a byte can also be appended at the end.
            out.insert(below(size + 1), char(below(256)));
            break;
        case 2: // remove a run
            if (size > 0)
                out.remove(below(size), 1 + below(16));
            break;
        case 3: // cut the payload
            out.truncate(below(size + 1));
            break;
        case 4: // repeat a run
            if (size > 0) {
                const int from = below(size);
                // mid clips at the end, so near the end fewer than the drawn length of up to 64
                // bytes are copied.
                out.insert(below(size + 1), out.mid(from, 1 + below(64)));
            }
            break;
        case 5: // a value after a colon swapped for a hostile one
        case 6: {
            // Searches from a random start for the next colon; with none left the round changes
            // nothing.
            const int colon = out.indexOf(':', below(size + 1));
            if (colon < 0)
                break;
            // Scans to the end of the value after the colon, skipping escaped characters in
            // strings and counting brackets: in {"a":1,"b":2} the colon is at 4, the scan stops at
            // the comma at 6, giving {"a":VALUE,"b":2}.
            int end = colon + 1;
            int depth = 0;
            bool inString = false;
            while (end < out.size()) {
                const char c = out.at(end);
                if (inString) {
                    if (c == '\\')
                        ++end;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    // Tests before decrementing: a closing bracket with no opener inside the value
                    // closes the enclosing container, so it ends the value and is kept.
                    if (depth-- == 0)
                        break;
                } else if (c == ',' && depth == 0) {
                    break;
                }
                ++end;
            }
            out = out.left(colon + 1) + hostileValue() + out.mid(end);
            break;
        }
        case 7: // a control or non-ASCII byte
            if (size > 0)
                out[below(size)] = "\x00\x01\x7f\x80\xff\xc3\xe2\x1b"[below(8)];
            break;
        default: // a whole object nested deeper
            // Each such round adds one level of nesting around everything so far.
            out = "{\"a\":" + out + "}";
            break;
        }
    }
    return out;
}

bool MessageMutator::keepsConnection(const Message& message) const
{
    if (!message.first.endsWith(QLatin1String("/config/set")))
        return true;
    // Repointing the broker or the topics would end the soak, not test it, and a quieter log
    // would hide the line that shows the program still works.
    const QJsonObject object = QJsonDocument::fromJson(message.second).object();
    return !object.contains(QLatin1String("mqtt")) && !object.contains(QLatin1String("topics")) &&
           !object.contains(QLatin1String("log"));
}

MessageMutator::Message MessageMutator::next()
{
    for (;;) {
        // Seeds are picked evenly, whatever their topic.
        const Message& seed = m_seeds.at(below(m_seeds.size()));
        Message message{seed.first, {}};
        // Out of ten: random bytes once, empty payload once, the seed unchanged once, a mutated
        // seed seven times.
        switch (below(10)) {
        case 0: { // random bytes
            // One time in four up to 19999 bytes, otherwise up to 199.
            const int size = below(4) == 0 ? below(20000) : below(200);
            message.second.resize(size);
            for (int i = 0; i < size; ++i)
                message.second[i] = char(below(256));
            break;
        }
        case 1:
            message.second = QByteArray();
            break;
        case 2:
            message.second = seed.second;
            break;
        default:
            message.second = mutate(seed.second);
            break;
        }
        // A refused message is drawn again, which advances the random stream; the seeded sequence
        // stays the same from run to run.
        if (keepsConnection(message))
            return message;
    }
}
