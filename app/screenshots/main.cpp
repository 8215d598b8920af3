// Opens each window of the program against a demo installation, offscreen, and saves a PNG of
// each for review: zelbor_screenshots DEMO_HOME OUTPUT_FOLDER
#include "MasterWindows.h"
#include "Windows.h"
#include "archive/ui/dlgFddRead.h"
#include "archive/ui/dlgFddWrite.h"
#include "archive/ui/dlgRepairMsg.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "data/samples/SampleProjects.h"
#include "import/ImportProject.h"
#include "import/ui/ZelborConvDataMain.h"
#include "import/ui/ZelborInput.h"
#include "import/ui/dlgCpDataSelect.h"
#include "masters/ui/ConversionGridSheet.h"
#include "platform/Home.h"
#include "setup/ui/dlgSetupForm.h"
#include "shell/Startup.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgAbout.h"
#include "shell/ui/dlgExclusiveClear.h"
#include "shell/ui/dlgFirstStart.h"
#include "shell/ui/dlgFolder.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"
#include "ui/Screenshot.h"
#include "ui/SpreadGrid.h"
#include "work/PlainSheet.h"
#include "work/WorkGrid.h"
#include "work/WorkSuggestions.h"
#include "work/ui/ZelborDataConv.h"
#include "work/ui/ZelborDataDelete.h"
#include "work/ui/ZelborDataEdit.h"
#include "work/ui/ZelborDataListCSV.h"
#include "work/ui/ZelborDataSelect.h"
#include "work/ui/dlgSuggestions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextStream>

using namespace zelbor;

namespace {

// Login name and password typed into the login window.
const QString demoUser = QStringLiteral("管理者");
const QString demoPassword = QStringLiteral("admin");

// No window should have anything to say while the demo is shown; whatever it says is printed
// and makes the run fail.
class ReportingPrompter : public Prompter {
public:
    // Prints and counts each message. A yes/no question is answered No, so no window goes on with
    // the action it asked about; every other message is answered Ok.
    MessageAnswer ask(const Message& message) override {
        QTextStream(stderr) << "message: " << message.text << Qt::endl;
        ++count;
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    // Read at the end of main: any message at all makes the exit status 1.
    int count = 0;
};

// Records failures instead of stopping, so every picture is still tried and the failure is
// reported once the run ends.
class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}

    void save(QWidget& widget, const QString& name) {
        // For example, folder "out" and name "dlgLogin" give "out/dlgLogin.png".
        const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!ui::saveScreenshot(widget, path)) {
            QTextStream(stderr) << "cannot write " << path << Qt::endl;
            failed = true;
            return;
        }
        // The paths written go to stdout, and errors go to stderr.
        QTextStream(stdout) << path << Qt::endl;
    }

    // A menu of the menu bar, opened below it.
    void saveMenu(shell::ZelborMain& mainMenu, const QString& menuName, const QString& name) {
        auto* menu = mainMenu.findChild<QMenu*>(menuName);
        // A menu that cannot be found marks the run failed, without printing a message.
        if (!menu) {
            failed = true;
            return;
        }
        // Opens the menu at the window's left edge, just below the menu bar, as a click on the bar
        // would place it; it is hidden again once saved.
        menu->popup(mainMenu.mapToGlobal(QPoint(0, mainMenu.menuBar()->height())));
        save(*menu, name);
        menu->hide();
    }

    bool failed = false;

private:
    QString folder_;
};

bool logIn(Shooter& shooter) {
    // The program folder passed both to the login window and to the start-up sequence.
    const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
    // Instead of running the login dialog, the callback fills it in, saves its picture and clicks
    // OK. The dialog's result tells the start-up sequence whether the login succeeded.
    shell::StartupServices services{
        ui::messages(), [&] {
            shell::dlgLogin login(programFolder);
            login.findChild<QComboBox*>(QStringLiteral("cmbSrv"))
                ->setEditText(QStringLiteral("(local)"));
            // The server box is checked after its text is set and before a user is picked from
            // cmbLogin.
            login.validateServerBox();
            auto* users = login.findChild<QComboBox*>(QStringLiteral("cmbLogin"));
            // findText gives -1 when the demo user is not listed, which leaves no user selected.
            users->setCurrentIndex(users->findText(demoUser));
            login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(demoPassword);
            shooter.save(login, QStringLiteral("dlgLogin"));
            login.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            return login.result() == QDialog::Accepted;
        }};
    // The command line is empty, so the start-up goes through the login callback. The result is
    // true only when start-up ends at the main menu.
    return shell::Main(programFolder, QString(), services) == shell::StartupTarget::MainMenu;
}

// Work databases for the selection and deletion windows: the typical project imported under a
// few names, as estimators keep versions of one estimate.
bool ensureWorkDatabases() {
    // Answers Yes to every yes/no question so that imports run through. Unlike ReportingPrompter,
    // these answers are not counted.
    class Accepting : public Prompter {
    public:
        MessageAnswer ask(const Message& message) override {
            return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes
                                                            : MessageAnswer::Ok;
        }
    } accepting;
    const QString project = data::samples::typicalProject().name;
    const auto masters = import::readMasterList();
    if (!masters)
        return false;
    QList<import::MasterChoice> choices;
    // Every master in the list is chosen for each import.
    for (const import::MasterListEntry& master : *masters)
        choices.append({master.code, true});
    for (const QString& work :
         {QStringLiteral("青葉台事務所ビル"), QStringLiteral("青葉台事務所ビル_変更1"),
          QStringLiteral("青葉台事務所ビル_比較見積")}) {
        // Databases that already exist are skipped, so a second run reuses the ones imported
        // before.
        if (data::DatabaseExists(data::names::programPrefix + work))
            continue;
        const import::ImportOutcome outcome = import::importProject(
            {project, work, choices, 1, import::QuantityRounding::HalfUp}, accepting, Progress{});
        if (!outcome.finished)
            return false;
        // Releases the importing lock status on each new work database before the next import
        // starts.
        data::ReleaseLock(outcome.workDatabase, data::lockstatus::importing);
    }
    return true;
}

// Another user has the empty project open in the host, so the status column shows something.
void showHostUse(bool on) {
    const QString database = data::session().projectDatabase(data::samples::emptyProject().name);
    // Deletes first, so repeated calls leave at most one row for user 2; with on false, this
    // delete is all that happens.
    data::hostUserConnection().execute(
        QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = 2 AND 使用DB = ?"), {database});
    if (on)
        data::hostUserConnection().execute(
            QStringLiteral("INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) "
                           "VALUES (2, ?, 1, '')"),
            {database});
}

void shootImportWindows(Shooter& shooter) {
    {
        // The lock row exists only while the selection window is built and pictured.
        showHostUse(true);
        import::dlgCpDataSelect selection;
        shooter.save(selection, QStringLiteral("dlgCpDataSelect"));
        showHostUse(false);
    }
    {
        import::ZelborConvDataMain window;
        // The window lives on the stack, so deleting it on close would destroy it a second time;
        // it is destroyed at the end of its scope instead.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString project = data::samples::typicalProject().name;
        window.findChild<QLineEdit*>(QStringLiteral("ImText1"))->setText(project);
        window.findChild<QLineEdit*>(QStringLiteral("imText2"))
            ->setText(QStringLiteral("青葉台事務所ビル_変更2"));
        shooter.save(window, QStringLiteral("ZelborConvDataMain"));
        import::ZelborInput settings(&window);
        shooter.save(settings, QStringLiteral("ZelborInput"));
    }
    {
        work::ZelborDataSelect selection;
        shooter.save(selection, QStringLiteral("ZelborDataSelect"));
    }
    {
        work::ZelborDataDelete deletion;
        deletion.setAttribute(Qt::WA_DeleteOnClose, false);
        shooter.save(deletion, QStringLiteral("ZelborDataDelete"));
    }
}

// Whether the editor shows lines with and without a code and a detail with a breakdown.
bool showsEveryKindOfLine(const ui::SpreadGrid& grid) {
    bool coded = false;
    bool uncoded = false;
    bool breakdown = false;
    // Steps one record at a time and reads only the first row of each record.
    for (int row = 1; row <= grid.rowCount(); row += work::rowsPerRecord) {
        // Only group-head records count as coded or uncoded. A code that is blank after trimming
        // counts as uncoded. A breakdown parent counts on any record.
        if (grid.text(row, work::workcolumn::groupHead) == QLatin1String("1"))
            (grid.text(row, work::workcolumn::code).trimmed().isEmpty() ? uncoded : coded) = true;
        breakdown =
            breakdown || grid.text(row, work::workcolumn::breakdownParent) == QLatin1String("1");
    }
    return coded && uncoded && breakdown;
}

// Chooses the levels as a person does, down to the first that shows every kind of line.
bool chooseTellingLevel(work::ZelborDataEdit& editor, const ui::SpreadGrid& grid) {
    // The three level boxes are named Combo1(0), Combo1(1) and Combo1(2).
    const auto combo = [&editor](int level) {
        return editor.findChild<QComboBox*>(QStringLiteral("Combo1(%1)").arg(level));
    };
    const auto choose = [](QComboBox* box, int index) {
        box->setCurrentIndex(index);
        // Sent by hand, because setCurrentIndex does not emit activated.
        emit box->activated(index);
    };
    // The counts are read again on every pass, so they follow whatever entries the lower boxes
    // hold after a choice made above them.
    for (int category = 0; category < combo(0)->count(); ++category) {
        choose(combo(0), category);
        for (int account = 0; account < combo(1)->count(); ++account) {
            choose(combo(1), account);
            // Checked once after the account is chosen and before any total is chosen, then again
            // for each total.
            if (showsEveryKindOfLine(grid))
                return true;
            for (int total = 0; total < combo(2)->count(); ++total) {
                choose(combo(2), total);
                if (showsEveryKindOfLine(grid))
                    return true;
            }
        }
    }
    // Reached only after every combination has been tried; the caller then still takes its
    // pictures.
    return false;
}

// The editor on the typical project's work database, its breakdown view and its two outputs.
// Nothing is changed, so closing saves nothing.
// The candidates of the first view of the work database that has uncoded lines with some.
void shootSuggestions(Shooter& shooter, QWidget& editor) {
    const auto masters = work::prepareSuggestions();
    // When no suggestion masters can be prepared, the run is marked failed and no dialog is shown.
    if (!masters) {
        shooter.failed = true;
        return;
    }
    work::PlainSheet sheet(work::workcolumn::count);
    QList<work::LineCandidates> lines;
    // lines holds the result of the last view visited, and the callback returns whether that
    // result was empty.
    work::forEachView(sheet, [&](work::RecordSheet& view) {
        lines = work::suggestForSheet(view, *masters, 5);
        return lines.isEmpty();
    });
    work::dlgSuggestions suggestions(lines, &editor);
    suggestions.tickFrom(0.8);
    shooter.save(suggestions, QStringLiteral("dlgSuggestions"));
}

void shootWorkDataEditor(Shooter& shooter) {
    const QString database = data::names::programPrefix + QStringLiteral("青葉台事務所ビル");
    // The importing lock status is taken on the work database before the editor is opened on it.
    if (!data::TakeLock(database, data::lockstatus::importing, QString())) {
        shooter.failed = true;
        return;
    }
    work::ZelborDataEdit* editor = work::ZelborDataEdit::Display(database);
    if (!editor) {
        shooter.failed = true;
        return;
    }
    editor->showNormal();
    editor->resize(1180, 720);
    auto* grid = editor->findChild<ui::SpreadGrid*>(QStringLiteral("vaSpread1"));
    // A failed search is reported and marks the run failed, but the pictures are still taken at
    // whatever level was last chosen.
    if (!chooseTellingLevel(*editor, *grid)) {
        QTextStream(stderr) << "no level of the demo shows every kind of line" << Qt::endl;
        shooter.failed = true;
    }
    // Looks for the first breakdown parent row. When there is none, the search stops at the last
    // row, or at row 1 when the grid has at most one row.
    int parent = 1;
    while (parent < grid->rowCount() &&
           grid->text(parent, work::workcolumn::breakdownParent) != QLatin1String("1"))
        ++parent;
    grid->setActiveCell(parent, work::workcolumn::name);
    shooter.save(*editor, QStringLiteral("ZelborDataEdit"));
    {
        // Scoped so the three child windows are destroyed before the breakdown view is opened.
        work::ZelborDataConv workbook(database, editor);
        shooter.save(workbook, QStringLiteral("ZelborDataConv"));
        const masters::ConversionGridSheet lines(*grid);
        work::ZelborDataListCSV list(database, work::shownLevel(lines), editor);
        shooter.save(list, QStringLiteral("ZelborDataListCSV"));
        shootSuggestions(shooter, *editor);
    }
    // Emitted by hand on the parent's icon column, as a click there would be.
    emit grid->clicked(parent, work::workcolumn::icon);
    grid->setActiveCell(1, work::workcolumn::name);
    shooter.save(*editor, QStringLiteral("ZelborDataEdit-breakdown"));
    editor->close();
    // Runs the deletion queued by close, for the same reason as closeNow in the masters shots.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already set, so the run needs no display, while a set
    // variable still chooses a real one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: zelbor_screenshots DEMO_HOME OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    platform::setZtkHome(arguments[1]);
    ui::installJapaneseFonts();
    ReportingPrompter prompter;
    // Every message from the program goes to the counting prompter while this object lives, which
    // is to the end of main.
    ui::PrompterOverride quiet(prompter);
    Shooter shooter(arguments[2]);

    // When the login does not reach the main menu, no further pictures are taken and the exit
    // status is 1.
    if (!logIn(shooter))
        return 1;
    {
        shell::dlgExclusiveClear clearing(data::session().userName);
        shooter.save(clearing, QStringLiteral("dlgExclusiveClear"));
    }
    shell::ZelborMain mainMenu;
    // The openers are registered before the menu is pictured, so its commands appear as they do in
    // the program.
    app::registerWindows(mainMenu);
    // Saved before the window is shown; the menus below need it shown, since they open relative to
    // its place.
    shooter.save(mainMenu, QStringLiteral("ZelborMain"));
    mainMenu.show();
    // Each picture is named after its menu, for example "ZelborMain-mnuConversion".
    for (const char* menu : {"mnuConversion", "mnuMasters", "mnuOptions"})
        shooter.saveMenu(mainMenu, QString::fromUtf8(menu),
                         QStringLiteral("ZelborMain-") + QString::fromUtf8(menu));
    {
        shell::dlgAbout about(&mainMenu);
        shooter.save(about, QStringLiteral("dlgAbout"));
    }
    {
        shell::dlgFolder folder(&mainMenu);
        folder.setAttribute(Qt::WA_DeleteOnClose, false);
        shooter.save(folder, QStringLiteral("dlgFolder"));
    }
    {
        archive::dlgFddWrite write;
        write.setAttribute(Qt::WA_DeleteOnClose, false);
        shooter.save(write, QStringLiteral("dlgFddWrite"));
        // The message window is a child of the write dialog and is destroyed before it.
        archive::dlgRepairMsg copying(
            archive::texts::copyCaption,
            QStringLiteral("RIBC変換マスター") + archive::texts::copyMessageSuffix, &write);
        shooter.save(copying, QStringLiteral("dlgRepairMsg"));
    }
    {
        archive::dlgFddRead read;
        read.setAttribute(Qt::WA_DeleteOnClose, false);
        shooter.save(read, QStringLiteral("dlgFddRead"));
    }
    {
        shell::dlgFirstStart firstStart(prompter);
        shooter.save(firstStart, QStringLiteral("dlgFirstStart"));
    }
    {
        setup::dlgSetupForm setupForm(QStringLiteral("A:"));
        shooter.save(setupForm, QStringLiteral("dlgSetupForm"));
    }
    // The work databases are imported only after the shell pictures, and before the windows that
    // list or open them.
    if (!ensureWorkDatabases()) {
        QTextStream(stderr) << "cannot import the demo's work databases" << Qt::endl;
        return 1;
    }
    shootImportWindows(shooter);
    shootWorkDataEditor(shooter);
    // Adapts Shooter::save to the SaveShot function that the masters shots take.
    screenshots::shootMasterWindows(
        [&shooter](QWidget& window, const QString& name) { shooter.save(window, name); });
    mainMenu.close();
    // Fails on any unsaved picture or any message shown during the run.
    return shooter.failed || prompter.count > 0 ? 1 : 0;
}
