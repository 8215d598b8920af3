#pragma once

#include <QFont>
#include <QString>

// The system asks for the Windows Japanese gothic fonts by name; they are served by the
// installed Noto CJK fonts.
namespace zelbor::ui {

inline const QString& gothicFamily() {
    static const QString family = QStringLiteral("ＭＳ ゴシック");
    return family;
}

inline const QString& proportionalGothicFamily() {
    static const QString family = QStringLiteral("ＭＳ Ｐゴシック");
    return family;
}

// Installs the substitutions for both families and makes "ＭＳ Ｐゴシック" 9 pt the
// application font. Called once at start-up, after the QApplication exists.
void installJapaneseFonts();

// "ＭＳ ゴシック" at the given size, as the windows ask for it.
QFont gothicFont(qreal pointSize);

} // namespace zelbor::ui
