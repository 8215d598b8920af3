/*
 * Maps the two Windows gothic family names to Noto CJK fonts through Qt's font substitution, makes
 * the proportional one the application font, and builds fixed-pitch fonts under the other name.
 */
#include "ui/Fonts.h"

#include <QApplication>

namespace zelbor::ui {

void installJapaneseFonts() {
    QFont::insertSubstitutions(gothicFamily(), {QStringLiteral("Noto Sans Mono CJK JP"),
                                                QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(proportionalGothicFamily(), {QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(QFont(proportionalGothicFamily(), 9));
}

QFont gothicFont(qreal pointSize) {
    QFont font(gothicFamily());
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace zelbor::ui
