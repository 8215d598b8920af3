#pragma once

#include "platform/Interaction.h"

#include <QByteArray>
#include <QString>

// Data the benchmarks share.
namespace zelbor::bench {

// Answers every question as an estimator going on would: Yes, else OK.
class Answers : public Prompter {
public:
    MessageAnswer ask(const Message& message) override {
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

// A CP932 RIBC code table of that many records, one a line; detail names use one, two or three
// lines as real tables do, specifications carry commas and apostrophes, eight units.
QByteArray ribcCodeTable(int recordCount);

// Separate sheets of a large generated project can sum to a unit price the check refuses as an
// error; the host never holds such a row, so the benchmarks keep prices below the limit.
bool capUnitPrices(const QString& projectDatabase);

} // namespace zelbor::bench
