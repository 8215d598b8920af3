/*
 * The window that imports a RIBC code table file into a name master. Construction takes the
 * window's record on the conversion master database, lists the name masters in code order in
 * Combo1 and selects the new-master option; chooseMode enables only the controls of the chosen
 * option. browse fills the file box. runImport builds a request from the controls and runs
 * ImportRibcFile with a bar shown from its first step. done gives back the window's record and any
 * name master record whose release failed.
 */
#include "masters/ui/ZelborConvMstMain.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/RibcImport.h"
#include "masters/RibcRecords.h"
#include "masters/ui/MasterWindowSupport.h"
#include "platform/DriveMap.h"
#include "text/TextUtil.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelbor::masters {

namespace {

// R4_名称 holds at most 30 characters.
constexpr int nameLength = 30;

// The button is made without a parent; the layout it goes into gives it one.
QRadioButton* option(const char* name, const QString& text) {
    auto* button = new QRadioButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The root of the drive that holds the program's folder, where the file dialog starts; the
// host's drive when no drive holds the program.
QString programDriveRoot() {
    // When windowsPath gives an empty string, no drive holds the program folder, so the host's top
    // path from the session is tried instead.
    QString folder = platform::DriveMap::windowsPath(QCoreApplication::applicationDirPath());
    if (folder.isEmpty())
        folder = data::session().hostTopPath;
    // Only a path that starts with a drive letter and a colon gives a root: "D:\app" becomes
    // "D:\", mapped to its local path. Any other path gives an empty start folder.
    if (folder.size() < 2 || folder[1] != QLatin1Char(':'))
        return {};
    return platform::DriveMap::localPath(folder.left(2) + QStringLiteral("\\"));
}

} // namespace

ZelborConvMstMain::ZelborConvMstMain(QWidget* parent)
    : QDialog(parent), record_(data::names::conversionMaster) {
    setObjectName(QStringLiteral("ZelborConvMstMain"));
    setWindowTitle(QStringLiteral("RIBC複合単価ﾌｧｲﾙ取込"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    ImText1_ = new QLineEdit;
    ImText1_->setObjectName(QStringLiteral("ImText1"));
    ImText1_->setMinimumWidth(380);
    auto* Command1 = new QPushButton(QStringLiteral("参照"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &ZelborConvMstMain::browse);

    optNew_ = option("optName0", QStringLiteral("新規複合単価名称ﾏｽﾀｰとして追加する"));
    optExisting_ = option("optName1", QStringLiteral("既存の複合単価名称ﾏｽﾀｰに上書きする"));
    Text1_ = new QLineEdit;
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setMaxLength(nameLength);
    Combo1_ = new QComboBox;
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    optUpdateNames_ = option("optNorm0", QStringLiteral("細目名称、摘要名称を更新する"));
    optKeepNames_ = option("optNorm1", QStringLiteral("細目名称、摘要名称は更新しない"));
    optUpdateNames_->setChecked(true);
    connect(optNew_, &QRadioButton::toggled, this, &ZelborConvMstMain::chooseMode);

    Frame8_ = new QGroupBox(QStringLiteral("同一複合単価ｺｰﾄﾞ明細の細目名称、摘要名称更新処理"));
    Frame8_->setObjectName(QStringLiteral("Frame8"));
    auto* frame8Layout = new QVBoxLayout(Frame8_);
    frame8Layout->addWidget(optUpdateNames_);
    frame8Layout->addWidget(optKeepNames_);

    auto* Frame7 = new QGroupBox;
    Frame7->setObjectName(QStringLiteral("Frame7"));
    auto* frame7Layout = new QGridLayout(Frame7);
    frame7Layout->setColumnMinimumWidth(0, 18);
    frame7Layout->setColumnStretch(2, 1);
    frame7Layout->addWidget(optNew_, 0, 0, 1, 3);
    frame7Layout->addWidget(new QLabel(QStringLiteral("複合単価名称ﾏｽﾀｰ")), 1, 1);
    frame7Layout->addWidget(Text1_, 1, 2);
    frame7Layout->addWidget(optExisting_, 2, 0, 1, 3);
    frame7Layout->addWidget(new QLabel(QStringLiteral("複合単価名称ﾏｽﾀｰ")), 3, 1);
    frame7Layout->addWidget(Combo1_, 3, 2);
    frame7Layout->addWidget(Frame8_, 4, 1, 1, 2);

    PgBar_ = new QProgressBar;
    PgBar_->setObjectName(QStringLiteral("PgBar"));
    // The bar keeps its place while hidden, so showing it on the first step does not change the
    // layout of the fixed-size window.
    QSizePolicy keepPlace = PgBar_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    PgBar_->setSizePolicy(keepPlace);
    PgBar_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("RIBC複合単価ｺｰﾄﾞTBLﾌｧｲﾙ")));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(ImText1_, 1);
    fileRow->addWidget(Command1);
    layout->addLayout(fileRow);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("複合単価名称ﾏｽﾀｰ")));
    layout->addWidget(Frame7);
    layout->addWidget(PgBar_);
    layout->addLayout(okCancelRow(*this, "Command3", "Command4", [this] { runImport(); }).row);

    // When the read fails, the errors are reported and the combo stays empty, but the window still
    // opens.
    const auto masters = ReadNameMasters(NameMasterOrder::Code);
    if (masters) {
        masters_ = *masters;
    } else {
        data::ReportDatabaseErrors(data::masterConnection());
    }
    for (const NameMaster& master : masters_)
        Combo1_->addItem(master.name, master.code);
    // No master is preselected. Choosing the existing option without picking one therefore builds
    // a request with no master code.
    Combo1_->setCurrentIndex(-1);
    optNew_->setChecked(true);
    chooseMode();
    // The size is fixed from the hint once every widget is in place; the hidden progress bar still
    // counts because it keeps its size.
    setFixedSize(sizeHint());
}

ZelborConvMstMain* ZelborConvMstMain::Display() {
    auto* window = new ZelborConvMstMain;
    window->show();
    return window;
}

void ZelborConvMstMain::chooseMode() {
    // Only optNew_'s toggled signal is connected. The two options share Frame7 and so exclude each
    // other, which means that signal fires whichever option the person picks.
    const bool existing = optExisting_->isChecked();
    Text1_->setEnabled(!existing);
    Combo1_->setEnabled(existing);
    Frame8_->setEnabled(existing);
}

// The file chosen goes into the box in Windows form when a drive holds it.
void ZelborConvMstMain::browse() {
    // Qt's own dialog, read-only, for one existing file, starting at the program drive's root with
    // the code table filter.
    QFileDialog dialog(this, QString(), programDriveRoot(), ribcFileFilter);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString windowsForm = platform::DriveMap::windowsPath(chosen);
    // The path is shown in Windows form when one exists; otherwise it is shown as the dialog
    // returned it.
    ImText1_->setText(windowsForm.isEmpty() ? chosen : windowsForm);
}

void ZelborConvMstMain::runImport() {
    const QString path = ImText1_->text();
    // The new-master request is the default, and the existing option replaces it below.
    RibcImportRequest request = RibcImportRequest::intoNewMaster(path, Text1_->text());
    if (optExisting_->isChecked()) {
        const int chosen = Combo1_->currentIndex();
        // With nothing chosen, the request carries an empty name and false for keeping names.
        // Otherwise it carries the chosen item's code, narrowed to qint16, with its text and the
        // keep-names option.
        request = chosen < 0 ? RibcImportRequest::intoExistingMaster(path, QString(), false)
                             : RibcImportRequest::intoChosenMaster(
                                   path, static_cast<qint16>(Combo1_->itemData(chosen).toInt()),
                                   Combo1_->itemText(chosen), optKeepNames_->isChecked());
    }
    RibcImportResult result;
    {
        ui::BusyCursor busy;
        ui::ProgressDisplay display(PgBar_);
        result =
            ImportRibcFile(request, ui::messages(), barOnFirstStep(PgBar_, display.progress()));
    }
    // If the import could not give back its fillingNameMaster record, the record is kept so that
    // done tries again.
    record_.keepIfUnreleased(data::lockstatus::fillingNameMaster, result.lockReleased);
    if (result.closesWindow())
        accept();
}

void ZelborConvMstMain::done(int result) {
    // QDialog's close, accept and reject all end in done, so the records are given back however
    // the window closes.
    record_.release();
    QDialog::done(result);
}

} // namespace zelbor::masters
