#pragma once

#include <QString>

// The texts of the version information window.
namespace zelbor::shell {

struct AboutTexts {
    QString title;    // the application's title
    QString version;  // "製品ﾊﾞｰｼﾞｮﾝ 1.0.6"
    QString name;     // "ﾛｸﾞｲﾝ名：" and the user's name
    QString password; // "ﾊﾟｽﾜｰﾄﾞ：" and a mask, never the password itself
};

AboutTexts ReadAboutTexts();

} // namespace zelbor::shell
