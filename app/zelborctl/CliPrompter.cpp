#include "CliPrompter.h"

namespace zelbor::ctl {

MessageAnswer CliPrompter::ask(const Message& message) {
    QString text = message.text;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    err_ << text << Qt::endl;
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    const bool yesNo = message.buttons == MessageButtons::YesNo;
    switch (policy_) {
    case Policy::Yes:
        return yesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    case Policy::No:
        return yesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    case Policy::Refuse:
        break;
    }
    refused_ = true;
    err_ << QStringLiteral("(a question needs --yes or --no)") << Qt::endl;
    return yesNo ? MessageAnswer::No : MessageAnswer::Cancel;
}

} // namespace zelbor::ctl
