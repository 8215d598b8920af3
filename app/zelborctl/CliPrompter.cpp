#include "CliPrompter.h"

namespace zelbor::ctl {

MessageAnswer CliPrompter::ask(const Message& message) {
    QString text = message.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    err_ << text << Qt::endl;
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    const bool yesNo = message.buttons == MessageButtons::YesNo;
    const MessageAnswer no = yesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    // The same question again right after its answer waits for something that did not come (a
    // disk that is not in the drive); answering it the same way once more would never end.
    const bool again = message.text == lastQuestion_;
    lastQuestion_ = message.text;
    switch (policy_) {
    case Policy::Yes:
        if (again)
            return no;
        return yesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    case Policy::No:
        return no;
    case Policy::Refuse:
        break;
    }
    refused_ = true;
    err_ << QStringLiteral("(a question needs --yes or --no)") << Qt::endl;
    return no;
}

} // namespace zelbor::ctl
