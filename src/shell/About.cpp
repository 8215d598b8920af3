#include "shell/About.h"

#include "data/Session.h"
#include "platform/Interaction.h"

namespace zelbor::shell {

AboutTexts ReadAboutTexts() {
    const data::Session& s = data::session();
    // A fixed mask: the window tells whether a password was typed, not how long it is.
    const QString mask = s.userPassword.isEmpty() ? QString() : QStringLiteral("********");
    return {defaultMessageTitle(),
            QStringLiteral("製品ﾊﾞｰｼﾞｮﾝ %1.%2.%3")
                .arg(ZELBOR_VERSION_MAJOR)
                .arg(ZELBOR_VERSION_MINOR)
                .arg(ZELBOR_VERSION_PATCH),
            QStringLiteral("ﾛｸﾞｲﾝ名：") + s.userName, QStringLiteral("ﾊﾟｽﾜｰﾄﾞ：") + mask};
}

} // namespace zelbor::shell
