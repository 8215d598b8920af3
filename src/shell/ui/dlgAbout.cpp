/*
 * Builds the modal version-information dialog: ReadAboutTexts supplies the title, version, name
 * and password labels, placed beside a 48-pixel program icon, with a fixed footer and an OK button
 * that accepts. All layout is built in the constructor, after which the dialog's size is fixed.
 */
#include "shell/ui/dlgAbout.h"

#include "shell/About.h"
#include "shell/ui/ProgramIcon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::shell {

namespace {

// Plain-text format makes a label show its text literally, e.g. a name containing "<b>" shows the
// angle brackets instead of turning bold.
QLabel* namedLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

dlgAbout::dlgAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // Removes the title-bar help button that dialogs get by default on Windows.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    const AboutTexts texts = ReadAboutTexts();
    auto* icon = new QLabel;
    // programIcon holds a 48-pixel image, so this pixmap is drawn for that size rather than scaled
    // from another.
    icon->setPixmap(programIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* title = namedLabel(QStringLiteral("lblTitle"), texts.title);
    QFont titleFont = title->font();
    // The title is 1.6 times the normal size and bold, e.g. 9 pt becomes 14.4 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setToolTip(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報を終了します"));
    cmdOK->setMinimumWidth(88);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(6);
    textColumn->addWidget(title);
    textColumn->addWidget(namedLabel(QStringLiteral("lblVersion"), texts.version));
    textColumn->addSpacing(6);
    textColumn->addWidget(namedLabel(QStringLiteral("lblName"), texts.name));
    textColumn->addWidget(namedLabel(QStringLiteral("lblPassword"), texts.password));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // Stretch 1 gives spare width to the text column, so the icon keeps its own width.
    top->addLayout(textColumn, 1);

    auto* bottom = new QHBoxLayout;
    auto* maker = new QVBoxLayout;
    maker->addWidget(new QLabel(QStringLiteral("Zelbor 開発チーム")));
    maker->addWidget(new QLabel(QStringLiteral("本ソフトウェアの無断複製を禁じます。")));
    bottom->addLayout(maker, 1);
    // The OK button sits at the bottom of the footer, level with the last line of the maker text.
    bottom->addWidget(cmdOK, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(rule);
    layout->addLayout(bottom);
    setMinimumWidth(360);
    // Minimum and maximum are both set to the size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

} // namespace zelbor::shell
