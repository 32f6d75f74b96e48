// The settings menu and its pages over the real shell controller and the
// local service: every way of leaving a page uploads the record once and
// shows the outcome; leaving the menu uploads nothing. With the argument
// "screenshots" and SOFTDESK_SCREENSHOTS_DIR set it writes the menu and the
// pages at both sizes as PNG files.

#include "bloc/settings/view/settings_view.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_top_menu.h"
#include "bloc/settings/application_settings_bloc.h"
#include "bloc/settings/view/application_settings_view.h"
#include "bloc/settings/view/notifications_and_sounds_settings_view.h"
#include "bloc/settings/view/settings_page.h"
#include "bloc/settings/view/settings_widget.h"
#include "bloc/voip/voip_collaborators.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "data_providers/system_data_providers/audio_devices_data_provider.h"
#include "repositories/audio_device_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "root/core_platform_adapters.h"
#include "root/voip_platform_adapters.h"
#include "root/widget_app_window.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/pulse_fixture.h"
#include "support/shell_stores.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {
namespace {

using Recorded = ::LocalServiceProcess::Json;

// The account each Shell puts into its store without going through a sign-in call. The full-disk
// test compares a user read back from the file with a fresh call of this function, so it has to
// return an equal value every time.
User settingsUser() {
    User u;
    u.id = 1001;
    u.qvdSip = QStringLiteral("101");
    u.username = QStringLiteral("demouser");
    // An upload reads the cloud copy first, through the sign-in call.
    u.password = QStringLiteral("Softdesk-demo-1");
    u.loginType = LoginType::credentials;
    u.appStatus = AppStatus::online;
    return u;
}

// The shell's controller over a fresh store and the service's demo ports,
// on line (so no lost-connection dialog covers the pages).
struct Shell : test::ShellStores {
    // Stays null unless the shell is built with devices. The core gets a bare pointer to it, so it
    // is declared before the core: members are destroyed in reverse order and the core goes first.
    std::unique_ptr<AudioDeviceRepository> audioDevices;
    std::unique_ptr<CoreBloc> core;

    // With `withDevices` the shell reads the system's audio devices (the
    // test's own PulseAudio daemon).
    explicit Shell(const Settings& settings = Settings::defaultState(), CoreWindow* window = nullptr,
                   bool withDevices = false, const QString& storeFolder = {})
        : ShellStores(settingsUser(), settings, storeFolder) {
        // Only the stores: no version or project checks that could cover the pages.
        CoreRepositories r;
        r.settings = settingsRepository.get();
        r.user = userRepository.get();
        if (withDevices) {
            audioDevices =
                std::make_unique<AudioDeviceRepository>(std::make_unique<AudioDevicesDataProvider>());
            r.audioDevices = audioDevices.get();
        }
        CoreTimings timings;
        // Small beside the five seconds a QTRY check waits by default, so a test that waits for a
        // device change is not held up by this delay.
        timings.audioChangeDelay = std::chrono::milliseconds(20);
        CoreCollaborators c;
        // The coroutine lambda captures nothing on purpose to keep in mind when editing: captures
        // live in the closure object and not in the coroutine's frame, so a capture could be gone
        // by the time a suspended call resumes.
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [] { return true; };
        // Null in most of these tests. The window is borrowed, so a test that passes one, as
        // choosingPolish does, declares it before the Shell and it outlives the core.
        c.window = window;
        core = std::make_unique<CoreBloc>(r, c, timings);
    }
    Settings stored() { return settingsRepository->getSettings(); }
    ~Shell() {
        // A destructor's body runs before the members and the base are destroyed, so the core
        // finishes closing while the repositories it points to still exist. The check skips a core
        // that has been closed already.
        if (core && !core->isClosed()) test::await(core->close());
    }
    // Hands out borrowed pointers, with nothing but the core and the settings repository filled
    // in. A Window built from this context has to be declared after its Shell, so that the pages
    // are gone before the core and the stores.
    CorePageContext context() { return {core.get(), nullptr, nullptr, nullptr, settingsRepository.get()}; }
};

// A window whose navigator starts at the shell page.
struct Window {
    // Root of the widget tree: the navigator is its child and the layout belongs to it, so
    // destroying this pointer ends both. It is declared before the navigator because the
    // navigator's initialiser already uses it.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(widget.get());
    CorePage* page;
    Window(QSize size, CorePageContext context) {
        auto* layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        widget->resize(size);
        // DisplayMetrics is one object for the whole process, so every Window hands over its own
        // widget. It does so after the resize and before the shell page is built, so the page
        // never starts with the window of an earlier test.
        DisplayMetrics::instance().setWindow(widget.get());
        page = new CorePage(context);
        navigator->push("/core", page);
        widget->show();
        // Key presses are later sent to the application's focus widget, which is null while no
        // window is active. The result of the wait below is dropped, so a test that depends on the
        // focus checks for it itself.
        widget->activateWindow();
        (void)QTest::qWaitForWindowActive(widget.get());
        // Delivers the show and layout events still in the queue, so that the widget rectangles
        // used for clicks have their real sizes.
        QCoreApplication::processEvents();
    }
    QString top() const { return navigator->currentRouteName(); }
    // Null whenever the page on top is not the menu. The open() helper uses this to tell a menu it
    // can reuse from a shell page where the menu still has to be opened.
    SettingsView* menu() const { return qobject_cast<SettingsView*>(navigator->currentPage()); }
    // Reads the message now showing, or an empty string without a snack bar. Messages that follow
    // an upload come later through the event loop, so tests poll this with QTRY_COMPARE.
    QString snack() const {
        SnackBar* s = SnackBarHost::of(widget.get())->current();
        return s ? s->spec().message : QString();
    }
    // Opens the menu as the user does: the presence menu's "Settings".
    SettingsView* openMenu() {
        // Each missing piece ends in null, which callers turn into a failed check instead of a
        // crash. The menu is looked up right after the click, without a wait, so this relies on
        // the click opening the page before it returns.
        CoreTopMenu* top = page->findChild<CoreTopMenu*>();
        if (!top) return nullptr;
        CoreTopMenuPopup* popup = top->openMenu();
        if (!popup || !popup->row("Settings")) return nullptr;
        CoreTopMenuRow* row = popup->row("Settings");
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        return menu();
    }
};

// Press and release are delivered directly to the widget, so slots connected to the click have run
// when this returns. Callers count on it when they compare the route on the next line.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
// A check box takes clicks on its box and its text, at the left.
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// The frame of the shown settings page (a page view holds one).
SettingsPage* settingsPageOf(QWidget* shown) {
    // Takes either the frame itself or a view that contains it, and passes null through, so
    // callers need one check for both a missing page and a page without a frame.
    if (auto* page = qobject_cast<SettingsPage*>(shown)) return page;
    return shown ? shown->findChild<SettingsPage*>() : nullptr;
}

// The ways of leaving a page that the data-driven test goes through. The type is declared as a
// metatype below so that it can be a column of the test table.
enum class Way { backArrow, escape, altLeft };

// Leaves the shown settings page by `way`.
void leave(SettingsPage* page, Way way) {
    // The keys go to whatever widget has the focus and not to the page, so the test shows that a
    // key pressed inside one of the page's controls still reaches the frame. The caller must first
    // wait until the focus is inside the page.
    switch (way) {
    case Way::backArrow: click(page->backButton()); break;
    case Way::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    case Way::altLeft: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); break;
    }
}

// The settings record of an upload, decoded from its Base64 text.
Settings uploaded(const Recorded& request) {
    // Goes from the recorded request to its JSON body, then to the text at params.settings and
    // from there to a Settings value. Tests can then compare whole records or single fields
    // instead of encoded text.
    const QByteArray body = ::LocalServiceProcess::bodyOf(request);
    const Recorded json = Recorded::parse(body.begin(), body.end());
    return Settings::fromBase64(QString::fromStdString(json.at("params").at("settings").get<std::string>()));
}

// The preview's players, as the page made them: what each played, at
// which volume, and whether it was stopped.
struct Players {
    // One entry per play() call. A volume of -1 means that play() came before any volume was set,
    // and stopped turns true when the player that added the entry is stopped.
    struct Played {
        QString fileName;
        double volume = -1;
        bool stopped = false;
    };
    QList<Played> played;
};

// Makes no sound and writes what it is asked to do into a list shared with the test. Each player
// remembers the position of its own latest entry, because several players may add to the same
// list. Shared ownership keeps the list alive for a player that outlasts the test's own pointer.
class RecordingPlayer : public CallSoundPlayer {
public:
    RecordingPlayer(std::shared_ptr<Players> players) : _players(std::move(players)) {}
    // Held until the next play(), which copies it into the new entry. A page that sets 40 and then
    // plays leaves an entry with volume 40; in the opposite order the entry of a new player would
    // hold -1.
    void setRingtoneVolume(double volume) override { _volume = volume; }
    void play(const QString& fileName, bool) override {
        // The size before the append is the index of the new entry: 0 for an empty list, 1 when
        // another player has added one. A second play() on the same player moves the index on, so
        // stop() marks the latest entry.
        _index = _players->played.size();
        _players->played.push_back({fileName, _volume, false});
    }
    // Asset playback leaves no entry in the list and completes at once, so a caller that awaits it
    // is not held up.
    QCoro::Task<> playAsset(const QString&, bool) override { co_return; }
    void stop() override {
        // A player stopped before it has played still has index -1, and there is no entry to mark.
        if (_index >= 0) _players->played[_index].stopped = true;
    }

private:
    std::shared_ptr<Players> _players;
    double _volume = -1;
    qsizetype _index = -1;
};

// A file name as the page shows it: cut to the styles' length.
QString shortened(const QString& name) {
    // A name exactly at the limit stays whole. With a limit of 10, the 12 characters of
    // "ringtone.mp3" would become "ringtone.m...", which is longer than the original because the
    // dots are added after the cut.
    const int length = styles::getEllipsisLengthFile();
    return name.size() > length ? name.left(length) + "..." : name;
}

// A file that cannot be opened gives the same empty result as an empty file. Tests that need the
// file to exist therefore compare with known text or check first that the result is not empty.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file but creates no folders, so callers make the parent folder first.
// Comparing the written count with the size turns a short write into a failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

}  // namespace
}  // namespace softdesk

// These macros specialise a Qt template and have to stand outside any namespace, which is why
// softdesk is closed here and opened again below. They must also come before the test tables that
// use the types as columns.
Q_DECLARE_METATYPE(softdesk::SettingsRow)
Q_DECLARE_METATYPE(softdesk::Way)

namespace softdesk {

// One service process and one audio daemon serve the whole run, while init() gives every test a
// new folder, player list and set of page options. Qt Test runs the private slots as tests; the
// helpers sit in the plain private section so that they are not taken for tests.
class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Version, translations and window manager are shared by the process and get ready
        // asynchronously. They are awaited before any page is built, since pages and checks read
        // them without waiting.
        test::await(appVersion().ensureInitialized());
        test::await(appTranslations().ensureInitialized());
        test::await(appWindowManager().ensureInitialized());
        QVERIFY(_pulse.start());
        // If a check fails in initTestCase, Qt Test runs none of the tests, so a service that
        // cannot start is reported once with its own error text.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    void init() {
        // Tests compare absolute request counts, such as exactly one saveSettings, so requests
        // recorded by the previous test or data row must be gone.
        QVERIFY(_service.reset());
        // Replacing the pointer deletes the folder of the previous test with its contents. It has
        // to come before the uses of documents() below, which reads the path from it.
        _files = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(documents()));
        _players = std::make_shared<Players>();
        NotificationsAndSoundsSettingsOptions options;
        options.documentsDir = documents();
        options.copiesRecordPath = _files->filePath("data/ringtone_copies.json");
        // Short enough for the volume test to see a preview end by itself within its wait, without
        // any call from the test.
        options.previewLength = std::chrono::milliseconds(150);
        // The lambda takes its own copy of the shared list and not the test object, so a player
        // made late in one test cannot write into the list of the next.
        options.makePlayer = [players = _players]() -> std::unique_ptr<CallSoundPlayer> {
            return std::make_unique<RecordingPlayer>(players);
        };
        // The options are static state of the view class and not of one page. Setting them before
        // each test undoes what an earlier test changed, such as the blocked documents folder in
        // ringtoneFailuresAreTranslated.
        NotificationsAndSoundsSettingsView::setOptions(options);
        _options = options;
        _chosen.reset();
        // Answers at once instead of opening a dialog. The choice is read when the button is
        // clicked, so one test can change it between clicks; an unset choice and an empty list
        // both reach the page as an empty list.
        NotificationsAndSoundsSettingsView::setFileChooser(
            [this](QWidget*, std::function<void(QStringList)> done) {
                done(_chosen.value_or(QStringList()));
            });
    }
    // The language belongs to the process, so a test that ends in Polish, Russian or Bulgarian
    // would change the texts the next one expects. Qt Test calls cleanup() after a failed test as
    // well.
    void cleanup() { appTranslations().setLanguage("en"); }

    void leavingAPageUploadsOnce_data() {
        QTest::addColumn<SettingsRow>("row");
        QTest::addColumn<Way>("way");
        // The rows come from the menu itself, so a page added there is tested without a change
        // here. Each row gives three cases named after its route; the empty arguments do for
        // routeFor because nothing but the name is used.
        for (SettingsRow row : SettingsView::rows()) {
            const QString name = SettingsView::routeFor(row, {}, {}).name;
            QTest::newRow(qPrintable(name + " back arrow")) << row << Way::backArrow;
            QTest::newRow(qPrintable(name + " Esc")) << row << Way::escape;
            QTest::newRow(qPrintable(name + " Alt+Left")) << row << Way::altLeft;
        }
    }
    // The page closes back to the menu, the shell uploads the stored record
    // once and shows the outcome.
    void leavingAPageUploadsOnce() {
        QFETCH(SettingsRow, row);
        QFETCH(Way, way);
        Settings stored = Settings::defaultState();
        stored.applicationSettings.lang = QStringLiteral("en");
        stored.callHistorySettings.callsLimit = QStringLiteral("100");
        Shell shell(stored);
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QCOMPARE(w.top(), QString("SettingsView"));
        menu->open(row);
        SettingsPage* page = settingsPageOf(w.navigator->currentPage());
        QVERIFY(page);
        QCOMPARE(w.top(), SettingsView::routeFor(row, {}, {}).name);
        // Focus can arrive after the page is opened, and the key cases need a focused widget.
        // isAncestorOf() is false for the page itself, so the page having the focus is accepted
        // separately.
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);

        leave(page, way);
        QCOMPARE(w.top(), QString("SettingsView"));
        // The outcome is shown after the service has answered, so once this message is there the
        // request is recorded and can be counted without another wait.
        QTRY_COMPARE(w.snack(), QString("Settings saved successfully"));
        const Recorded sent = _service.requests("saveSettings");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(uploaded(sent.at(0)), shell.settingsRepository->getSettings());
        QCOMPARE(uploaded(sent.at(0)).callHistorySettings.callsLimit, QString("100"));

        // A later upload of a changed record is the only other one: the
        // leave was not answered twice.
        Settings changed = shell.settingsRepository->getSettings();
        // The edit does two jobs: it gives the next upload something new to send, and it marks
        // that upload. Had leaving the page sent the record twice, the request at index 1 would
        // still carry "en" and not "bg".
        changed.applicationSettings.lang = QStringLiteral("bg");
        test::await(shell.settingsRepository->setSettings(changed));
        shell.core->add(CoreSaveSettingsToCloudEvent{false});
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(2));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(1)).applicationSettings.lang, QString("bg"));
    }

    // However the user presses, one page runs its handler once.
    void aPageReturnsOnce() {
        // The page stands alone here, without a shell. The handler only counts and does not close
        // the page, so the same page stays there to receive the later presses.
        int calls = 0;
        QWidget window;
        auto* navigator = new Navigator(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(navigator);
        auto* page = new SettingsPage(
            {new QLabel("x")}, [&calls] { ++calls; }, "Settings");
        navigator->push("page", page);
        window.resize(320, 568);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(QApplication::focusWidget() == page);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(calls, 1);
        // Three more ways to go back follow the Escape key: Alt+Left, the back arrow and a direct
        // requestBack(). If each press ran the handler, the count would be 4; it has to stay at 1.
        QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        click(page->backButton());
        page->requestBack();
        QCOMPARE(calls, 1);
    }

    // The menu's own back control closes it and uploads nothing.
    void leavingTheMenuUploadsNothing() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QVERIFY(menu->backButton()->isVisible());
        click(menu->backButton());
        QCOMPARE(w.top(), QString("/core"));
        // The only upload is the one asked for after it.
        Settings changed = shell.settingsRepository->getSettings();
        // A changed language marks the upload asked for here. If closing the menu had sent the
        // record too, the first recorded request would not carry "uk" or the count would pass one.
        changed.applicationSettings.lang = QStringLiteral("uk");
        test::await(shell.settingsRepository->setSettings(changed));
        shell.core->add(CoreSaveSettingsToCloudEvent{false});
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(0)).applicationSettings.lang, QString("uk"));
        // The event was sent with false, and the upload it caused shows no message. The pages' own
        // uploads do show one, so an empty snack bar also confirms that the menu asked for
        // nothing.
        QVERIFY(w.snack().isEmpty());
    }

    // An upload the server answers false shows the alert.
    void aFalseAnswerShowsTheAlert() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        // Set up before the page is left, because it applies to the next saveSettings call. The
        // service answers with the result false here, not with an error status.
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"result", false}}));
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        menu->open(SettingsRow::scout);
        SettingsPage* page = settingsPageOf(w.navigator->currentPage());
        QVERIFY(page);
        click(page->backButton());
        QTRY_COMPARE(w.snack(), QString("Oops! Something went wrong while saving the settings"));
        QCOMPARE(_service.requests("saveSettings").size(), std::size_t(1));
    }

    void menuRows_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
    }
    // Six rows in their order, each visible and filling the height; the
    // version at the foot copies the full name at every click.
    void menuRows() {
        QFETCH(QSize, size);
        Shell shell;
        Window w(size, shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title()->text(), QString("Settings"));
        const QStringList titles{"Application settings", "Notifications and sounds",
                                 "Scout settings",       "Call history settings",
                                 "VoIP settings",        "Power Dialer settings"};
        QCOMPARE(menu->items().size(), titles.size());
        // QRect::bottom() is the last pixel row inside the rectangle, top + height - 1. A row 100
        // high at the top ends at 99 and the next begins at 100, which passes; a row starting
        // higher than the previous bottom fails.
        int previousBottom = 0;
        for (int i = 0; i < titles.size(); ++i) {
            SettingsMenuItem* item = menu->items().at(i);
            QCOMPARE(item->findChild<TrLabel*>("SettingsMenuItemTitle")->text(), titles.at(i));
            // Each row is mapped to window coordinates, so the positions can be compared whatever
            // containers lie between the rows and the window.
            const QRect r(item->mapTo(w.widget.get(), QPoint(0, 0)), item->size());
            QVERIFY(item->isVisible());
            QVERIFY2(r.top() >= previousBottom, qPrintable(titles.at(i)));
            previousBottom = r.bottom();
        }
        QLabel* version = menu->versionLabel();
        QCOMPARE(version->text(), appVersion().fullName());
        // The long build name does not widen the window.
        QCoreApplication::processEvents();
        QCOMPARE(w.widget->width(), size.width());
        // The mapped point lies one pixel past the label's right edge, so equality is allowed: in
        // a window 320 wide, a label that ends at the last pixel gives 320. The check of the lower
        // edge below works the same way.
        QVERIFY(version->mapTo(w.widget.get(), QPoint(version->width(), 0)).x() <= size.width());
        QVERIFY(version->mapTo(w.widget.get(), QPoint(0, version->height())).y() <= size.height());
        QVERIFY(version->mapTo(w.widget.get(), QPoint(0, 0)).y() > previousBottom);
        for (int i = 0; i < 2; ++i) {
            // Both traces of the previous click are wiped first. Otherwise the second round would
            // pass on the clipboard text and the message left over from the first.
            QApplication::clipboard()->setText(QStringLiteral("other"));
            SnackBarHost::of(w.widget.get())->hideCurrent();
            click(version);
            QCOMPARE(QApplication::clipboard()->text(), appVersion().fullName());
            QTRY_COMPARE(w.snack(), QString("Version copied to clipboard"));
        }
        // A click on a row opens its page.
        click(menu->item(SettingsRow::callHistory));
        QCOMPARE(w.top(), QString("CallHistorySettingsView"));
    }

    // With the default record: always on top, English; volume 100, the
    // built-in tone without the cancel icon, push notifications on and no
    // device list without the shell's devices.
    void pagesShowTheDefaults() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        QCOMPARE(app->page()->title()->text(), QString("Application settings"));
        QVERIFY(app->alwaysOnTop()->isChecked());
        QCOMPARE(app->alwaysOnTop()->text(), QString("Always on top"));
        QCOMPARE(app->language()->currentText(), QString("English"));
        QStringList names;
        for (int i = 0; i < app->language()->count(); ++i)
            names << app->language()->itemText(i);
        QCOMPARE(names, QStringList({"English", "Ukrainian", "Bulgarian", "Russian", "Polish"}));
        // Going back puts the menu on top again, where open() finds it for the next page. It also
        // starts an upload, as every page left this way does.
        click(app->page()->backButton());

        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        QCOMPARE(sounds->page()->title()->text(), QString("Notifications and sounds"));
        QCOMPARE(sounds->volume()->value(), 100);
        QCOMPARE(sounds->volumeText()->text(), QString("100"));
        QCOMPARE(sounds->fileName()->toolTip(), QString("ringtone.mp3"));
        QCOMPARE(sounds->fileName()->text(), shortened("ringtone.mp3"));
        QVERIFY(!sounds->useDefaultButton()->isVisible());
        QCOMPARE(sounds->chooseFileButton()->text(), QString("Choose file ..."));
        QVERIFY(sounds->pushNotifications()->isChecked());
        QCOMPARE(sounds->pushNotifications()->text(), QString("Enable push notification"));
        // This shell was built without an audio repository, so there is no device list: both boxes
        // are disabled and show the placeholder text.
        for (QComboBox* box : {sounds->inputDevices(), sounds->outputDevices()}) {
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->currentText(), QString("Unknown"));
        }
    }

    // A change that cannot reach the disk (it is full): leaving the page
    // says the settings were not saved, though the upload went through, and
    // the file keeps what the next start reads.
    void leavingAPageOnAFullDiskSaysNotSaved() {
        test::SmallFileSystem disk(64 * 1024);
        if (!disk.isMounted()) QSKIP("a small file system of its own needs root");
        Shell shell(Settings::defaultState(), nullptr, false, disk.path());
        // The first write has to be on the disk before it is filled. The bytes read next are the
        // baseline that the failed write must leave untouched.
        QVERIFY(shell.storage.flush());
        const QString file = disk.filePath("preferences.json");
        const QByteArray before = contentOf(file);
        QVERIFY(!before.isEmpty());
        Window w(QSize(320, 568), shell.context());
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        // The disk is filled after the page is open and before the edit, so the edit is the write
        // that finds no room.
        QVERIFY(disk.fill());
        tick(app->alwaysOnTop());
        // The repository already returns the new value while the file still holds the old one.
        // That difference is why the page has to report a failure even though the upload succeeds.
        QTRY_VERIFY(!shell.stored().applicationSettings.alwaysOnTop);
        click(app->page()->backButton());
        QTRY_COMPARE(w.snack(), QString("Oops! Something went wrong while saving the settings"));
        QCOMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(contentOf(file), before);
        // A second storage object over the same file reads what the next start would read: the
        // same user and the default record, with the window still on top.
        PreferencesLocalStorage nextStart(file);
        test::await(nextStart.init());
        QCOMPARE(UserDataProvider(&nextStart).getUser(), std::optional<User>(settingsUser()));
        QCOMPARE(SettingsDataProvider(&nextStart).getSettings(),
                 std::optional<Settings>(Settings::defaultState()));

        // Room again: the next leave stores the change and says so.
        disk.release();
        SnackBarHost::of(w.widget.get())->hideCurrent();
        app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        // Nothing is edited this time. The change that could not be written earlier is still held
        // in memory, and leaving the page is enough to bring it to the disk.
        click(app->page()->backButton());
        QTRY_COMPARE(w.snack(), QString("Settings saved successfully"));
        QVERIFY(contentOf(file) != before);
    }

    // A language the list does not offer (a record from the server) shows
    // no entry and stays stored as it is while other fields change.
    void anUnknownLanguageIsKept() {
        Settings stored = Settings::defaultState();
        stored.applicationSettings.lang = QStringLiteral("de");
        Shell shell(stored);
        Window w(QSize(320, 568), shell.context());
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        // The box has no entry for "de", so it shows none and its value is empty. Editing another
        // field must not write this empty value, or the first entry, over the stored language.
        QCOMPARE(app->language()->currentIndex(), -1);
        QVERIFY(!app->language()->value());
        tick(app->alwaysOnTop());
        QTRY_VERIFY(!shell.stored().applicationSettings.alwaysOnTop);
        QCOMPARE(shell.stored().applicationSettings.lang, QString("de"));
        click(app->page()->backButton());
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(0)).applicationSettings.lang, QString("de"));
    }

    // "Polish": stored at once, the window leaves its maximised state for
    // the stored size, every text switches and the shell shows the dial pad.
    void choosingPolish() {
        // Declared before the Shell because the core keeps a pointer to it until the Shell is
        // destroyed.
        AppCoreWindow window;
        Settings stored = Settings::defaultState();
        // The stored size differs from the 320 by 568 the window opens with, so reaching 410 by
        // 690 later proves that the stored size was applied.
        stored.applicationSettings.appWidth = 410;
        stored.applicationSettings.appHeight = 690;
        Shell shell(stored, &window);
        Window w(QSize(320, 568), shell.context());
        appWindowManager().attachWindow(new WidgetAppWindow(w.widget.get()));
        // The fragment is moved to index 1 first, so that index 2 after the language change is a
        // real move and not where the shell already stood.
        shell.core->add(NavigatePageCoreEvent{1});
        QTRY_COMPARE(w.page->fragment()->shownIndex(), 1);
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        w.widget->showMaximized();
        QTRY_VERIFY(w.widget->isMaximized());

        QVERIFY(app->language()->choose("pl"));
        QTRY_COMPARE(shell.stored().applicationSettings.lang, QString("pl"));
        QTRY_COMPARE(app->page()->title()->text(), QString("Ustawienia aplikacji"));
        QCOMPARE(app->alwaysOnTop()->text(), QString("Zawsze na wierzchu"));
        QCOMPARE(app->language()->currentText(), QString("Polski"));
        QTRY_VERIFY(!w.widget->isMaximized());
        QTRY_COMPARE(w.widget->size(), QSize(410, 690));
        QTRY_COMPARE(w.page->fragment()->shownIndex(), 2);
        QCOMPARE(shell.core->state().lang, QString("pl"));

        click(app->page()->backButton());
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(0)).applicationSettings.lang, QString("pl"));
        QTRY_COMPARE(w.snack(), QString("Ustawienia zostały zapisane"));
    }

    // The app-wide controller stores a resize made while the page is open;
    // the page's own language change afterwards keeps that size.
    void aResizeWhileThePageIsOpenIsKept() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        // A second controller works on the same repository as the one behind the page. If the page
        // wrote back the whole record it had read on opening, the new size would be lost with the
        // next language change.
        ApplicationSettingsBloc appWideBloc(shell.settingsRepository.get());
        SettingsCoreAppSettings appWide(&appWideBloc);
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        appWide.updateAppSize(500, 700);
        // The resize must be stored before the language is chosen, so that the later write could
        // overwrite it if the page kept old values.
        QTRY_COMPARE(shell.stored().applicationSettings.appWidth, 500.0);
        QVERIFY(app->language()->choose("bg"));
        QTRY_COMPARE(shell.stored().applicationSettings.lang, QString("bg"));
        const ApplicationSettings stored = shell.stored().applicationSettings;
        QCOMPARE(stored.lang, QString("bg"));
        QCOMPARE(stored.appWidth, 500.0);
        QCOMPARE(stored.appHeight, 700.0);
    }

    // Unticking releases the window from the top at once.
    void alwaysOnTopReachesTheWindow() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        appWindowManager().attachWindow(new WidgetAppWindow(w.widget.get()));
        // The default record asks for a window that stays on top, and this call applies it.
        // Without it the flag might never have been set, and the check after unticking would prove
        // nothing.
        test::await(appWindowManager().setupWindowSize(shell.stored().applicationSettings));
        QTRY_VERIFY(w.widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        tick(app->alwaysOnTop());
        QTRY_VERIFY(!shell.stored().applicationSettings.alwaysOnTop);
        QTRY_VERIFY(!w.widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!app->alwaysOnTop()->isChecked());
    }

    // The lists are the shell's devices, the shown entries its choices; a
    // device plugged in while the page is open joins its list, and a choice
    // goes to the shell, which stores it.
    void devicesFollowTheShell() {
        Shell shell(Settings::defaultState(), nullptr, true);
        shell.core->add(CoreInitAudioDeviceEvent{});
        // Lists and selections are waited for before the window is built. The comparisons below
        // read these optional values directly, so they have to be filled by then.
        QTRY_VERIFY(shell.core->state().listAudioOutputDevices && shell.core->state().selectedAudioOutput);
        QTRY_VERIFY(shell.core->state().listAudioInputDevices && shell.core->state().selectedAudioInput);
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        QComboBox* outputs = sounds->outputDevices();
        QVERIFY(outputs->isEnabled());
        QCOMPARE(outputs->count(), int(shell.core->state().listAudioOutputDevices->size()));
        QCOMPARE(outputs->currentText(), shell.core->state().selectedAudioOutput->label);
        QCOMPARE(sounds->inputDevices()->currentText(), shell.core->state().selectedAudioInput->label);

        // pactl prints the index of the module it loads. The index is kept without its line break
        // because unloading needs it at the end of the test.
        const QString module = _pulse
                                   .pactl({"load-module", "module-null-sink", "sink_name=softdesk_desk",
                                           "sink_properties=device.description=Desk-Speaker"})
                                   .trimmed();
        QVERIFY(!module.isEmpty());
        const int before = outputs->count();
        // The news of the new sink travels from the daemon through the core to the open page, so
        // this wait is longer than the usual one.
        QTRY_COMPARE_WITH_TIMEOUT(outputs->count(), before + 1, 10000);
        const int desk = outputs->findText("Desk-Speaker");
        QVERIFY(desk >= 0);
        outputs->setCurrentIndex(desk);
        // QComboBox emits activated when a user picks an entry and not when code sets the index,
        // so the test sends the signal itself after setting the index.
        emit outputs->activated(desk);
        QTRY_COMPARE(shell.core->state().selectedAudioOutput->label, QString("Desk-Speaker"));
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.audioOutput->label,
                     QString("Desk-Speaker"));
        QTRY_COMPARE(outputs->currentText(), QString("Desk-Speaker"));
        // The daemon is shared by all the tests, so the extra sink is taken away again.
        _pulse.pactl({"unload-module", module});
    }

    // A drag from 100 to 40 stores every step; only the release plays, one
    // preview at 40 that stops by itself, even after the page is left.
    void volumeDragStoresEachStepAndPreviewsOnce() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        QSlider* slider = sounds->volume();
        // Marks the slider as held, so the moves that follow count as a drag. The preview must
        // wait until it is let go.
        slider->setSliderDown(true);
        // Six steps, 90, 80, 70, 60, 50 and 40. Each one is awaited in the store and in the label
        // before the next, so a step that was skipped or merged with another makes the test fail.
        for (int v = 90; v >= 40; v -= 10) {
            slider->setSliderPosition(v);
            QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneVolumeLevel, double(v));
            QTRY_COMPARE(sounds->volumeText()->text(), QString::number(v));
        }
        QVERIFY(_players->played.isEmpty());
        slider->setSliderDown(false);
        QTRY_COMPARE(_players->played.size(), qsizetype(1));
        QCOMPARE(_players->played.at(0).volume, 40.0);
        QCOMPARE(_players->played.at(0).fileName, QString("ringtone.mp3"));
        QVERIFY(!_players->played.at(0).stopped);
        // The page is left while the preview has yet to stop. The entry still has to be marked as
        // stopped, which shows that the end of the preview does not depend on the page being open.
        click(sounds->page()->backButton());
        QTRY_VERIFY(_players->played.at(0).stopped);
        QCOMPARE(_players->played.size(), qsizetype(1));
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(0))
                     .notificationsAndSoundsSettings.ringtoneVolumeLevel,
                 40.0);
    }

    // Off writes all three messenger flags; on writes them back.
    void pushNotificationsWriteAllThreeFlags() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        // The default is on, so the first click turns the flags off and the second turns them on
        // again. The loop value is the state expected after each click.
        for (const bool on : {false, true}) {
            tick(sounds->pushNotifications());
            QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.isMessengerPushNotificationEnabled,
                         on);
            const NotificationsAndSoundsSettings n = shell.stored().notificationsAndSoundsSettings;
            QCOMPARE(n.isMessengerPushNotificationEnabled, on);
            QCOMPARE(n.isMessengerSoundNotificationOnDialogueEnabled, on);
            QCOMPARE(n.isMessengerSoundNotificationOnMessageEnabled, on);
            QCOMPARE(sounds->pushNotifications()->isChecked(), on);
        }
    }

    // A file from elsewhere is copied in and named; "use default" removes
    // that copy again. A cancelled dialog and a failed copy change nothing.
    void ringtoneCopyAndDefault() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        const QString source = _files->filePath("music/a_rather_long_ringtone_name_for_me.wav");
        QVERIFY(QDir().mkpath(_files->filePath("music")));
        QVERIFY(writeFile(source, "RIFF tone"));

        _chosen = QStringList();
        click(sounds->chooseFileButton());
        // The chooser answers during the click, so the cancelled choice has already been handled
        // and can be checked without a wait.
        QCOMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));

        _chosen = QStringList{_files->filePath("music/missing.wav")};
        click(sounds->chooseFileButton());
        QTRY_VERIFY(!w.snack().isEmpty());
        QCOMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
        QVERIFY(!QFile::exists(documents() + "/missing.wav"));
        SnackBarHost::of(w.widget.get())->hideCurrent();

        _chosen = QStringList{source};
        click(sounds->chooseFileButton());
        const QString name = "a_rather_long_ringtone_name_for_me.wav";
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, name);
        QCOMPARE(contentOf(documents() + "/" + name), QByteArray("RIFF tone"));
        QVERIFY(QFile::exists(source));
        // Makes sure the name really is longer than the limit; otherwise the check of the
        // shortened text below would pass without any cut.
        QVERIFY(name.size() > styles::getEllipsisLengthFile());
        QCOMPARE(sounds->fileName()->text(), shortened(name));
        QVERIFY(sounds->useDefaultButton()->isVisible());
        QCOMPARE(sounds->useDefaultButton()->toolTip(), QString("the default ringtone will be used"));
        // Asks the player's own lookup for the name, so the stored name is shown to lead to the
        // copied file and not just to look right on the page.
        QCOMPARE(GeneralPlayer(nullptr, documents()).ringtonePath(name), documents() + "/" + name);

        click(sounds->useDefaultButton());
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
        QVERIFY(!QFile::exists(documents() + "/" + name));
        QVERIFY(QFile::exists(source));
        QTRY_VERIFY(!sounds->useDefaultButton()->isVisible());
    }

    // A failed upload is told once: not again when the window is resized
    // (the page renders its state again), but again at the next failure,
    // even with the same text. A file too large for a ring-tone is refused
    // before it is read.
    void aFailedUploadIsToldOncePerFailure() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        auto* host = SnackBarHost::of(w.widget.get());
        int shown = 0;
        QString lastShown;
        // Counts appearances, not ticks. A message counts when it differs from the last one seen,
        // so one that stays up for many ticks counts once. The same text counts again only after
        // an empty look or after lastShown has been cleared.
        auto countShown = [&] {
            const QString now = w.snack();
            if (!now.isEmpty() && now != lastShown) ++shown;
            lastShown = now;
        };
        // The waits below run the event loop, so this timer keeps looking while they wait and
        // would notice a message that appeared for a short time during a resize.
        QTimer watch;
        connect(&watch, &QTimer::timeout, countShown);
        watch.start(5);

        const QString large = _files->filePath("music/long.wav");
        QVERIFY(QDir().mkpath(_files->filePath("music")));
        QFile big(large);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit: 10 * 1024 * 1024 + 1 = 10485761. Setting the size avoids
        // writing ten megabytes of content.
        QVERIFY(big.resize(10 * 1024 * 1024 + 1));
        big.close();
        _chosen = QStringList{large};
        click(sounds->chooseFileButton());
        QTRY_COMPARE_WITH_TIMEOUT(w.snack(), QString("The file is too large for a ringtone (at most 10 MB)"),
                                  15000);
        countShown();  // the wait may have seen it before the watch ran
        QVERIFY(!QFile::exists(documents() + "/long.wav"));
        QCOMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
        host->hideCurrent();
        QTRY_VERIFY(w.snack().isEmpty());
        lastShown.clear();
        // The window goes to the larger layout and back, with time after each step for the page to
        // render again. A failure kept in the page's state would show again here and raise the
        // count to 2.
        w.widget->resize(600, 800);
        QTest::qWait(300);
        w.widget->resize(320, 568);
        QTest::qWait(300);
        QCOMPARE(w.snack(), QString());
        QCOMPARE(shown, 1);

        _chosen = QStringList{_files->filePath("music/missing.wav")};
        // The same missing file fails twice with the same text. Since lastShown is cleared after
        // each round, the count goes from 1 to 2 and then to 3; a page that compared texts to
        // avoid repeats would stay at 2.
        for (int failure = 2; failure <= 3; ++failure) {
            click(sounds->chooseFileButton());
            QTRY_COMPARE_WITH_TIMEOUT(shown, failure, 15000);
            host->hideCurrent();
            QTRY_VERIFY(w.snack().isEmpty());
            lastShown.clear();  // the watch may not have looked while it was empty
        }
    }

    // The page's own failures are told in the user's language.
    void ringtoneFailuresAreTranslated_data() {
        QTest::addColumn<QString>("failure");
        // The English text serves as the translation key and also picks the branch in the test
        // body.
        QTest::newRow("no usable name") << "The chosen file has no usable name";
        QTest::newRow("no documents folder") << "The documents folder cannot be made";
    }
    void ringtoneFailuresAreTranslated() {
        QFETCH(QString, failure);
        QVERIFY(QDir().mkpath(_files->filePath("music")));
        QString source = _files->filePath("music/tone.wav");
        if (failure.contains("no usable name")) {
            // The name holds a control character. The file system accepts it, so the file can be
            // written below, but the page refuses it as a name.
            source = _files->filePath("music/tone\x01.wav");
        } else {
            // Under a plain file no folder can be made.
            QVERIFY(writeFile(_files->filePath("blocked"), "x"));
            // A copy of the usual options with one field changed, set before the window exists so
            // that the page is built with it. The next init() puts the usual options back.
            NotificationsAndSoundsSettingsOptions options = _options;
            options.documentsDir = _files->filePath("blocked/Documents");
            NotificationsAndSoundsSettingsView::setOptions(options);
        }
        QVERIFY(writeFile(source, "RIFF tone"));
        Settings russian = Settings::defaultState();
        russian.applicationSettings.lang = QStringLiteral("ru");
        Shell shell(russian);
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        // The shell applies the stored language asynchronously, and trKey() translates into the
        // current one. Without this wait the expected texts could still be English.
        QTRY_COMPARE(appTranslations().language(), QString("ru"));
        // If the translation were missing, trKey() could return the key itself and the comparison
        // below would accept the English text.
        QVERIFY(trKey(failure) != failure);
        _chosen = QStringList{source};
        click(sounds->chooseFileButton());
        QTRY_COMPARE_WITH_TIMEOUT(w.snack(), trKey(failure), 15000);
        QCOMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
    }

    // A file picked from the documents folder itself is used where it is,
    // and "use default" leaves it: it is the user's, not a copy.
    void aRingtoneInTheDocumentsFolderIsNeverRemoved() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        const QString mine = documents() + "/mine.wav";
        QVERIFY(writeFile(mine, "my own tone"));
        _chosen = QStringList{mine};
        click(sounds->chooseFileButton());
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("mine.wav"));
        QCOMPARE(contentOf(mine), QByteArray("my own tone"));
        click(sounds->useDefaultButton());
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
        QCOMPARE(contentOf(mine), QByteArray("my own tone"));
    }

    // A user's file of the same name is replaced only after a yes; until
    // then neither the file nor the record changes.
    void aUsersFileIsReplacedOnlyWhenTheyAgree() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        const QString theirs = documents() + "/tone.wav";
        QVERIFY(writeFile(theirs, "their tone"));
        QVERIFY(QDir().mkpath(_files->filePath("music")));
        const QString source = _files->filePath("music/tone.wav");
        QVERIFY(writeFile(source, "new tone"));
        _chosen = QStringList{source};
        // The refusal comes first. The second round then checks the name and the content once more
        // before agreeing, which also proves that the refusal changed nothing.
        for (const bool agree : {false, true}) {
            click(sounds->chooseFileButton());
            QTRY_VERIFY(w.widget->findChild<QWidget*>("NotificationsReplaceDialog"));
            QWidget* dialog = w.widget->findChild<QWidget*>("NotificationsReplaceDialog");
            QCOMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
            QCOMPARE(contentOf(theirs), QByteArray("their tone"));
            click(dialog->findChild<QWidget*>(agree ? "NotificationsReplaceConfirm"
                                                    : "NotificationsReplaceCancel"));
            // Waits until the old dialog is really gone; otherwise the next round could find it
            // and click a button that no longer does anything.
            QTRY_VERIFY(!w.widget->findChild<QWidget*>("NotificationsReplaceDialog"));
        }
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("tone.wav"));
        QCOMPARE(contentOf(theirs), QByteArray("new tone"));
        // Now the copy is the application's own: "use default" removes it.
        click(sounds->useDefaultButton());
        QTRY_VERIFY(!QFile::exists(theirs));
    }

    void ringtoneNamesFromTheServer_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../escape.wav";
        QTest::newRow("sub-folder") << "sub/escape.wav";
        // The placeholder is replaced in the test body because the test's folder is made in
        // init(), which runs after this table has been built.
        QTest::newRow("absolute") << "%ROOT%/escape.wav";
        QTest::newRow("dot-dot") << "..";
    }
    // A name with a folder part plays the built-in tone, and "use default"
    // touches no file, in the folder or outside it.
    void ringtoneNamesFromTheServer() {
        QFETCH(QString, name);
        name.replace("%ROOT%", _files->path());
        // QDir::filePath() joins a relative name to the folder and returns an absolute one as it
        // is. So "../escape.wav" lands beside the documents folder, "sub/escape.wav" inside it,
        // and the absolute name directly in the test's root.
        const QString outside = QDir(documents()).filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(outside).absolutePath()));
        // The name ".." leads to a folder, so there is no file to write or compare. For that case
        // the last check, that the documents folder still exists, is the one that matters.
        const bool isFile = name != "..";
        if (isFile) QVERIFY(writeFile(outside, "not a ringtone"));
        const QString copies = _files->filePath("data/ringtone_copies.json");
        QVERIFY(QDir().mkpath(_files->filePath("data")));
        // Even a record naming it does not make it removable.
        QVERIFY(writeFile(copies, "{\"" + name.toUtf8() + "\":\"x\"}"));
        Settings stored = Settings::defaultState();
        stored.notificationsAndSoundsSettings.ringtoneFileName = name;
        Shell shell(stored);
        Window w(QSize(320, 568), shell.context());
        // An empty path means that the player found no file of the user's for this name, even
        // though a file does exist there in the other cases.
        QCOMPARE(GeneralPlayer(nullptr, documents()).ringtonePath(name), QString());
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        QVERIFY(sounds->useDefaultButton()->isVisible());
        click(sounds->useDefaultButton());
        QTRY_COMPARE(shell.stored().notificationsAndSoundsSettings.ringtoneFileName, QString("ringtone.mp3"));
        if (isFile) QCOMPARE(contentOf(outside), QByteArray("not a ringtone"));
        QVERIFY(QDir(documents()).exists());
    }

    void screenshots() {
        // Without a target folder the test is skipped, so a normal run writes no pictures.
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        // No pointer over a control, no snack bar of an earlier step.
        const auto shoot = [&w](const QString& name) {
            // Parks the pointer near the right edge at half height, so that no control is drawn in
            // its hover state.
            QTest::mouseMove(w.widget.get(), QPoint(w.widget->width() - 2, w.widget->height() / 2));
            ::test::shootWindow(w.widget.get(), name);
        };
        shoot("settings_menu");
        auto* app = open<ApplicationSettingsView>(w, SettingsRow::application);
        QVERIFY(app);
        shoot("settings_application");
        click(app->page()->backButton());
        // The message of the upload has to appear before it can be hidden. Hiding it too early
        // would let it turn up in one of the next pictures.
        QTRY_COMPARE(w.snack(), QString("Settings saved successfully"));
        SnackBarHost::of(w.widget.get())->hideCurrent();
        QVERIFY(QDir().mkpath(_files->filePath("music")));
        QVERIFY(writeFile(_files->filePath("music/office_ring_long_name.wav"), "RIFF"));
        _chosen = QStringList{_files->filePath("music/office_ring_long_name.wav")};
        auto* sounds = open<NotificationsAndSoundsSettingsView>(w, SettingsRow::notificationsAndSounds);
        QVERIFY(sounds);
        shoot("settings_sounds");
        click(sounds->chooseFileButton());
        QTRY_VERIFY(sounds->useDefaultButton()->isVisible());
        shoot("settings_sounds_custom");
        QVERIFY(writeFile(_files->filePath("music/tone.wav"), "RIFF"));
        // A file of the same name with other content already lies in the documents folder, which
        // is what brings up the question shown in the last picture.
        QVERIFY(writeFile(documents() + "/tone.wav", "RIFF other"));
        _chosen = QStringList{_files->filePath("music/tone.wav")};
        click(sounds->chooseFileButton());
        QTRY_VERIFY(w.widget->findChild<QWidget*>("NotificationsReplaceDialog"));
        shoot("settings_sounds_replace");
    }

private:
    // Valid once init() has made the temporary folder. The path follows _files, so it changes with
    // every test.
    QString documents() const { return _files->filePath("Documents"); }
    // Reuses the menu if it is on top and opens it from the shell page otherwise. The result is
    // null when the menu cannot be opened or when the page shown is not a V, so callers check it
    // before use.
    template <typename V>
    V* open(Window& w, SettingsRow row) {
        SettingsView* menu = w.menu() ? w.menu() : w.openMenu();
        if (!menu) return nullptr;
        menu->open(row);
        return qobject_cast<V*>(w.navigator->currentPage());
    }

    ::LocalServiceProcess _service;
    media::test::PulseFixture _pulse;
    std::unique_ptr<QTemporaryDir> _files;
    std::shared_ptr<Players> _players;
    // What the next file dialog returns. Tests set it before they click; init() clears it, so a
    // choice does not carry over to the next test.
    std::optional<QStringList> _chosen;
    NotificationsAndSoundsSettingsOptions _options;  // what init() gave the page
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SettingsViewTest)
#include "settings_view_test.moc"
