/*
 * A modal dialog for the settings that decide how imports compose the names of summary and detail
 * rows. The constructor builds the radio groups and reads the stored row from the management
 * database, then turns it into choices with choicesFor() and shows them. Clicking one of the four
 * detail options re-runs enableGroups(), which enables each of the five indented frames as
 * NameSettingsChoices::enabledGroups() decides. OK turns the choices into settings with
 * settingsFor() and saves them; the dialog closes only when the save succeeds.
 */
#include "import/ui/ZelborInput.h"

#include "data/Connections.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelbor::import {

namespace {

const QString removeBlanks = QStringLiteral("空白文字を削除する");
const QString keepBlanks = QStringLiteral("空白文字を削除しない");

// Option buttons named as the system names its control arrays: "optSName(0)", ….
QButtonGroup* addOptions(QWidget* owner, QBoxLayout* layout, const QString& name,
                         const QStringList& texts) {
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i]);
        button->setObjectName(name + QStringLiteral("(%1)").arg(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return group;
}

QGroupBox* frame(const QString& title, const QString& name) {
    auto* box = new QGroupBox(title);
    box->setObjectName(name);
    return box;
}

// An index that has no button, such as -1, leaves every option unchecked. An exclusive group does
// not let its checked button be turned off, so exclusivity is lifted while the options are
// cleared.
void select(QButtonGroup* group, int index) {
    QAbstractButton* button = group->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // No option of the group is chosen.
    group->setExclusive(false);
    for (QAbstractButton* option : group->buttons())
        option->setChecked(false);
    group->setExclusive(true);
}

} // namespace

ZelborInput::ZelborInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZelborInput"));
    setWindowTitle(QStringLiteral("細目名称取込設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(ui::gothicFont(9));

    auto* summary = frame(QStringLiteral("集計階層"), QStringLiteral("Frame1"));
    auto* summaryLayout = new QVBoxLayout(summary);
    optSName_ =
        addOptions(this, summaryLayout, QStringLiteral("optSName"),
                   {QStringLiteral("名称のみ取込む"), QStringLiteral("名称、摘要を分けて取込む"),
                    QStringLiteral("名称、摘要を連結して取込む")});
    summaryLayout->addSpacing(12);
    optSNameSp_ =
        addOptions(this, summaryLayout, QStringLiteral("optSNameSp"), {removeBlanks, keepBlanks});
    summaryLayout->addStretch(1);

    auto* details = frame(QStringLiteral("明細・別紙明細階層"), QStringLiteral("Frame2"));
    auto* detailsLayout = new QVBoxLayout(details);
    const QStringList nameTypes{
        QStringLiteral("部位名、名称上段、名称下段を分けて取込む"),
        QStringLiteral("部位名はそのまま取込みし、名称は上段、下段を連結して取込む"),
        QStringLiteral("部位名、名称上段、名称下段を連結して取込む"),
        QStringLiteral(
            "RIBCの細目名称が３行を超える時のみ部位名、名称上段、名称下段を連結して取込む")};
    optMName1_ = new QButtonGroup(this);
    // Each of the four name types is followed by its own indented frame of blank handling options.
    // Type 3 gets a third choice, stacked vertically, while the others sit side by side.
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(nameTypes[i]);
        option->setObjectName(QStringLiteral("optMName1(%1)").arg(i));
        optMName1_->addButton(option, i);
        detailsLayout->addWidget(option);

        frmMName_[i] = frame(QString(), QStringLiteral("frmMName(%1)").arg(i));
        auto* groupLayout = new QHBoxLayout(frmMName_[i]);
        groupLayout->setContentsMargins(10, 2, 10, 2);
        QStringList blankTexts{removeBlanks, keepBlanks};
        if (i == 3)
            blankTexts.append(
                QStringLiteral("RIBCの細目名称が３行を超える時のみ空白文字を削除する"));
        QBoxLayout* blankLayout = i == 3 ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                         : static_cast<QBoxLayout*>(new QHBoxLayout);
        blankGroups_[i] =
            addOptions(this, blankLayout, QStringLiteral("optMName%1Sp").arg(i), blankTexts);
        groupLayout->addLayout(blankLayout);
        groupLayout->addStretch(1);
        auto* indented = new QHBoxLayout;
        indented->addSpacing(24);
        indented->addWidget(frmMName_[i], 1);
        detailsLayout->addLayout(indented);
    }
    // frmMName(4) offers only the first two name types, with ids 0 and 1, in optMName2.
    frmMName_[4] =
        frame(QStringLiteral("RIBCの細目名称が３行以内の時"), QStringLiteral("frmMName(4)"));
    auto* shortLayout = new QVBoxLayout(frmMName_[4]);
    optMName2_ =
        addOptions(this, shortLayout, QStringLiteral("optMName2"), {nameTypes[0], nameTypes[1]});
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(frmMName_[4], 1);
    detailsLayout->addLayout(indented);
    // idClicked comes only from the user's clicks. Choices set by select() do not emit it, so
    // showChoices() calls enableGroups() itself.
    connect(optMName1_, &QButtonGroup::idClicked, this, &ZelborInput::enableGroups);

    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &ZelborInput::save);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* frames = new QHBoxLayout;
    frames->addWidget(summary);
    frames->addWidget(details, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addLayout(frames);
    layout->addLayout(buttons);

    data::Connection& management = data::managementConnection();
    const StoredNameSettingsRead stored = readStoredNameSettings(management);
    // A failed read reports the errors but still shows the choices made from stored.row.
    if (!stored.ok)
        data::ReportDatabaseErrors(management);
    showChoices(choicesFor(stored.row));
    setFixedSize(sizeHint());
}

NameSettingsChoices ZelborInput::choices() const {
    NameSettingsChoices choices;
    choices.optSName = optSName_->checkedId();
    choices.optSNameSp = optSNameSp_->checkedId();
    choices.optMName1 = optMName1_->checkedId();
    // checkedId() is -1 for a group with no option checked.
    for (int i = 0; i < 4; ++i)
        choices.blankGroups[i] = blankGroups_[i]->checkedId();
    choices.optMName2 = optMName2_->checkedId();
    return choices;
}

void ZelborInput::showChoices(const NameSettingsChoices& choices) {
    select(optSName_, choices.optSName);
    select(optSNameSp_, choices.optSNameSp);
    select(optMName1_, choices.optMName1);
    for (int i = 0; i < 4; ++i)
        select(blankGroups_[i], choices.blankGroups[i]);
    select(optMName2_, choices.optMName2);
    enableGroups();
}

void ZelborInput::enableGroups() {
    // Flag i enables frmMName(i), for all five frames.
    const std::array<bool, 5> enabled = choices().enabledGroups();
    for (int i = 0; i < 5; ++i)
        frmMName_[i]->setEnabled(enabled[i]);
}

void ZelborInput::save() {
    data::Connection& management = data::managementConnection();
    // On a failed save the errors are shown and the dialog stays open with the choices as they
    // are.
    if (!saveNameImportSettings(management, settingsFor(choices()))) {
        data::ReportDatabaseErrors(management);
        return;
    }
    accept();
}

} // namespace zelbor::import
