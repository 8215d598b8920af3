/*
 * Builds a fixed-size dialog for choosing an output file, with a path box, a browse button,
 * optional radio choices, an optional progress bar and OK and cancel buttons. OK calls output()
 * and closes the dialog only when that returns true; cancel rejects it. browse converts between
 * Windows-form and local paths through the drive map. dropForbiddenKeys filters what the person
 * types when the setup asks for it.
 */
#include "ui/OutputFileDialog.h"

#include "platform/DriveMap.h"
#include "text/CsvOutput.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace zelbor::ui {

OutputFileDialog::OutputFileDialog(const Setup& setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      fileTypes_(setup.fileTypes), programFolder_(setup.programFolder) {
    setObjectName(setup.objectName);
    setWindowTitle(setup.title);

    imText1_ = new QLineEdit;
    imText1_->setObjectName(QStringLiteral("ImText1"));
    imText1_->setMinimumWidth(460);
    if (setup.filterTypedKeys)
        connect(imText1_, &QLineEdit::textEdited, this, &OutputFileDialog::dropForbiddenKeys);
    auto* command1 = new QPushButton(QStringLiteral("参照"));
    command1->setObjectName(QStringLiteral("Command1"));
    // Not auto-default, so Enter in the path box reaches OK, the default button.
    command1->setAutoDefault(false);
    connect(command1, &QPushButton::clicked, this, &OutputFileDialog::browse);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(10);
    auto* label0 = new QLabel(QStringLiteral("出力ﾌｧｲﾙ名"));
    label0->setObjectName(QStringLiteral("Label1(0)"));
    label0->setBuddy(imText1_);
    layout->addWidget(label0, 0, 0);
    layout->addWidget(imText1_, 0, 1);
    layout->addWidget(command1, 0, 2);
    int row = 1;

    if (!setup.choices.isEmpty()) {
        auto* label1 = new QLabel(QStringLiteral("出力明細"));
        label1->setObjectName(QStringLiteral("Label1(1)"));
        auto* choices = new QHBoxLayout;
        choices->setSpacing(24);
        auto* group = new QButtonGroup(this);
        for (qsizetype i = 0; i < setup.choices.size(); ++i) {
            auto* option = new QRadioButton(setup.choices[i]);
            option->setObjectName(QStringLiteral("optName(%1)").arg(i));
            // The first choice starts checked, and the button group makes the choices exclusive.
            option->setChecked(i == 0);
            group->addButton(option);
            choices->addWidget(option);
            options_.append(option);
        }
        choices->addStretch(1);
        layout->addWidget(label1, row, 0);
        layout->addLayout(choices, row, 1, 1, 2);
        ++row;
    }
    if (setup.showsProgress) {
        pgBar_ = new QProgressBar;
        pgBar_->setObjectName(QStringLiteral("PgBar"));
        pgBar_->setTextVisible(false);
        QSizePolicy policy = pgBar_->sizePolicy();
        // The bar is hidden but keeps its space, so the fixed-size dialog does not change size
        // when it appears.
        policy.setRetainSizeWhenHidden(true);
        pgBar_->setSizePolicy(policy);
        pgBar_->hide();
        layout->addWidget(pgBar_, row++, 0, 1, 3);
    }

    auto* command3 = new QPushButton(QStringLiteral("OK"));
    command3->setObjectName(QStringLiteral("Command3"));
    command3->setDefault(true);
    connect(command3, &QPushButton::clicked, this, [this] {
        if (output())
            accept();
    });
    auto* command4 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    command4->setObjectName(QStringLiteral("Command4"));
    command4->setAutoDefault(false);
    connect(command4, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command3);
    buttons->addWidget(command4);
    layout->addLayout(buttons, row, 0, 1, 3);
    // SetFixedSize makes the dialog take its layout's size and stops the person from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString OutputFileDialog::path() const {
    return imText1_->text();
}

void OutputFileDialog::setPath(const QString& path) {
    imText1_->setText(path);
}

int OutputFileDialog::choice() const {
    for (qsizetype i = 0; i < options_.size(); ++i) {
        if (options_[i]->isChecked())
            return static_cast<int>(i);
    }
    // With no choices, or none checked, the result is 0, the same as the first choice.
    return 0;
}

void OutputFileDialog::setChoiceEnabled(int index, bool enabled) {
    // Indexes out of range are ignored.
    if (index >= 0 && index < options_.size())
        options_[index]->setEnabled(enabled);
}

QString OutputFileDialog::programFolderOr(const QString& otherwise) {
    const QString folder = platform::DriveMap::windowsPath(QCoreApplication::applicationDirPath());
    // The given value is used when the drive map has no Windows form for the program's folder.
    return folder.isEmpty() ? otherwise : folder;
}

// The root of the program's drive, as the system's file dialogs start there. The path chosen
// goes into the box in Windows form when a drive holds it.
void OutputFileDialog::browse() {
    // The first character of programFolder_ is taken as the drive letter, and localPath gives the
    // local folder for that drive's root.
    const QString root =
        platform::DriveMap::localPath(programFolder_.left(1) + QStringLiteral(":\\"));
    QFileDialog dialog(this, QString(), root, fileTypes_);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // "OK" asks
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString windowsForm = platform::DriveMap::windowsPath(chosen);
    // A file outside every mapped drive keeps its local form.
    setPath(windowsForm.isEmpty() ? chosen : windowsForm);
}

// Typing or pasting: what a file name may not hold is dropped and the cursor stays put.
void OutputFileDialog::dropForbiddenKeys(const QString& text) {
    QString kept;
    // Each dropped character before the cursor moves the cursor back by one. If the character at
    // index 1 of a three-character text is dropped with the cursor at 3, two characters remain and
    // the cursor goes to 2.
    int cursor = imText1_->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text::IsDroppedFileNameKey(text[i]))
            kept += text[i];
        else if (i < cursor)
            --cursor;
    }
    // When nothing was dropped, the text and cursor are not set again.
    if (kept == text)
        return;
    imText1_->setText(kept);
    imText1_->setCursorPosition(cursor);
}

} // namespace zelbor::ui
