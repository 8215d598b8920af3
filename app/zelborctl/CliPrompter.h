#pragma once

#include "platform/Interaction.h"

#include <QTextStream>

namespace zelbor::ctl {

// Answers the system's questions from the command line's --yes / --no. Without either, a
// question is refused: it is printed, answered No (or Cancel), and refused() tells the command.
// With --yes, a question asked again right after it was answered (a disk that is not there) gets
// No (or Cancel), so a wait for a disk ends.
class CliPrompter : public Prompter {
public:
    enum class Policy { Refuse, Yes, No };

    CliPrompter(QTextStream& err, Policy policy) : err_(err), policy_(policy) {}

    MessageAnswer ask(const Message& message) override;

    bool refused() const { return refused_; }

private:
    QTextStream& err_;
    Policy policy_;
    bool refused_ = false;
    QString lastQuestion_;
};

} // namespace zelbor::ctl
