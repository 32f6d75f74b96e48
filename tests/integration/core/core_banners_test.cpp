// The shell's banners, its lost-connection and update modals and the close
// confirmation, driven through a real shell controller against the local
// service and, for the SIP transport and the engine's errors, a real call
// engine through Kamailio. Asserts what the window shows and what the
// controllers received.

#include "app/notifications/notifications_manager.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_close_app_dialog_view.h"
#include "bloc/core/view/core_notifications_view.h"
#include "bloc/core/view/lost_connection_modal.h"
#include "bloc/core/view/need_to_update_notification_modal.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/system_data_providers/audio_devices_data_provider.h"
#include "env/env.h"
#include "media/webrtc_session.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/version_repository.h"
#include "support/audio_probe.h"
#include "support/desktop_notifications.h"
#include "support/local_service_process.h"
#include "support/pulse_fixture.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

namespace softdesk {
namespace {

// Records the window calls in order.
class FakeWindow : public CoreWindow {
public:
    // The entries are plain text so that a case can compare the whole sequence at once. A bool
    // passed to arg() prints as a number, so setPreventClose(false) is journaled as
    // "setPreventClose(0)".
    QStringList journal;
    void setPreventClose(bool flag) override { journal << QString("setPreventClose(%1)").arg(flag); }
    // No size is reported, so the shell gets nothing to measure from this window. Cases that need
    // a new size send CoreScreenSizeChangedEvent themselves.
    std::optional<QSize> getSize() const override { return std::nullopt; }
    QCoro::Task<> setupWindowSize(Settings) override { co_return; }
    void close() override { journal << "close"; }
    void terminate() override { journal << "terminate"; }
};

// The status goes into the stores before the shell starts, so a case that passes dnd sees a user
// who was already in that mode at startup.
User demoUser(AppStatus status = AppStatus::online) {
    User u = test::demoUser("101");
    u.username = QStringLiteral("demouser");
    u.appStatus = status;
    return u;
}

// Shortens three of the shell's delays so that the cases can wait for real timers. Fields not set
// here keep the defaults of CoreTimings.
CoreTimings fastTimings() {
    using namespace std::chrono_literals;
    CoreTimings t;
    t.versionDelay = 50ms;
    t.resizeUploadDelay = 300ms;
    t.audioChangeDelay = 10ms;
    return t;
}

// One shell controller over a fresh store and the service's demo ports.
struct Shell : test::ShellStores {
    ::test::RecordedNotifications notifications;
    // The shell controller holds raw pointers to this window and to the notifications. Both are
    // declared before bloc, so they are destroyed after it.
    FakeWindow window;
    std::unique_ptr<CoreBloc> bloc;

    // voip and audioDevices are borrowed and may be null. A case that passes them declares them
    // before the Shell, so that they outlive the controller using them.
    explicit Shell(const User& user = demoUser(), bool online = true, VoIPBloc* voip = nullptr,
                   AudioDeviceRepository* audioDevices = nullptr)
        : ShellStores(user) {
        CoreRepositories r = repositories();
        r.audioDevices = audioDevices;
        CoreCollaborators c;
        c.voip = voip;
        c.window = &window;
        c.notifications = &notifications;
        // The answer is fixed when the Shell is built. A case that changes the connection later
        // calls onInternetOffline() or onInternetOnline() on the controller.
        c.isOnline = [online]() -> QCoro::Task<bool> { co_return online; };
        c.isResumed = [] { return true; };
        bloc = std::make_unique<CoreBloc>(r, c, fastTimings());
    }
    ~Shell() {
        // Closing is asynchronous, so it is awaited here while the stores, the window and the
        // notifications still exist. A controller that is already closed is left alone.
        if (bloc && !bloc->isClosed()) test::await(bloc->close());
    }
};

// A window with the shell's banners and watchers in the page's order.
struct Page {
    // The window is the Qt parent of the four views below and deletes them, so the raw pointers
    // are valid only while the Page lives. The cases declare the Page after the Shell, which
    // destroys the views before the controller they watch.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CoreCloseAppDialogView* closeWatcher;
    CoreNotificationsView* banners;
    NeedToUpdateNotificationModal* updateWatcher;
    LostConnectionModal* lostConnection;

    // The context carries the shell controller and, in the cases with a real engine, the engine's
    // controller as a second entry. The views get the same context, so they react to the same
    // states.
    Page(CorePageContext context, QSize size = {600, 800}) {
        window->setAutoFillBackground(true);
        QPalette p = window->palette();
        p.setColor(QPalette::Window, Qt::white);
        window->setPalette(p);
        auto* column = new QVBoxLayout(window.get());
        // Without margins and spacing the banners span the full width and touch each other. The
        // stretch added last takes the remaining height and keeps them at the top.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        closeWatcher = new CoreCloseAppDialogView(context, window.get());
        banners = new CoreNotificationsView(context, window.get());
        updateWatcher = new NeedToUpdateNotificationModal(context, window.get());
        lostConnection = new LostConnectionModal(context, window.get());
        column->addWidget(closeWatcher);
        column->addWidget(banners);
        column->addWidget(updateWatcher);
        column->addWidget(lostConnection);
        column->addStretch(1);
        window->resize(size);
        // DisplayMetrics is a singleton, so a new Page has to point it at its own window. This is
        // done before show(), so the first layout already works with this window.
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
        QCoreApplication::processEvents();
    }
    // Null when no snack bar is showing. The cases use that both to wait for a message and to
    // prove that none came back.
    SnackBar* snack() const { return SnackBarHost::of(window.get())->current(); }
    QList<ModalOverlay*> overlays() const { return ModalOverlay::openOverlays(window.get()); }
};

// Lets the frames and the after-frame work run.
void settle() {
    // One round is not enough, because handling an event can post another, as when a state change
    // makes a view open an overlay. The short wait afterwards gives timers a chance to run. Checks
    // that something did not appear rely on this, since they have no condition to wait for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QTest::qWait(20);
}

}  // namespace

// The local service and the sound server start once for the whole run, while Kamailio starts with
// the first case that needs it. Before a case runs, init() resets the service and forgets the
// opened links. Every case then builds its own Shell and Page, so no controller state passes from
// one case to the next.
class CoreBannersTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;
    media::test::PulseFixture _pulse;
    sip::test::KamailioRig _kamailio;
    // Filled by the opener installed in initTestCase(), which takes the place of a real browser.
    QList<QUrl> _opened;

    // Only the cases with the call engine need Kamailio (the screenshots do not).
    bool ensureKamailio() {
        // A running rig is reused. Otherwise it is stopped before the start, which covers a case
        // that took Kamailio down and failed before bringing it back. Without the CA certificate
        // file no start is attempted and the result is false.
        if (_kamailio.running()) return true;
        _kamailio.stop();
        return QFile::exists(sip::test::certDir() + "/ca.crt") && _kamailio.start();
    }

private slots:
    void initTestCase() {
        // The version is loaded before any shell exists, because the version check starts by
        // itself soon after a shell is built.
        test::await(appVersion().ensureInitialized());
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY(_pulse.start());
        // Returning true reports the link as opened, so the code under test takes its success path
        // while no browser starts.
        UriHelper::setOpener([this](const QUrl& url) {
            _opened << url;
            return true;
        });
        // The setting is static and so holds for every page of the run. It keeps the slide of the
        // update sheet short for the cases that wait for its end.
        NeedToUpdateNotificationModal::setAnimationMs(50);
    }
    // The installed opener captures this object, so it has to be removed before the object goes
    // away.
    void cleanupTestCase() { UriHelper::setOpener({}); }
    void init() {
        // If this check fails, Qt Test does not run the case, so no case starts on a service that
        // could not be reset.
        QVERIFY(_service.reset());
        _opened.clear();
    }

    // The column "sheet" says whether a modal sheet is expected on top of the banner, and "title"
    // stays empty where it is not. The rows critical and block share a banner colour, so only the
    // sheet tells them apart.
    void versionBannerAndSheet_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("minor") << "minor" << CoreNotificationsView::minorColor() << false << QString();
        QTest::newRow("major") << "major" << CoreNotificationsView::majorColor() << false << QString();
        QTest::newRow("critical") << "critical" << CoreNotificationsView::criticalColor() << true
                                  << "New version available";
        QTest::newRow("block") << "block" << CoreNotificationsView::criticalColor() << true << "Update required!";
        // clang-format on
    }
    void versionBannerAndSheet() {
        QFETCH(QString, word);
        QFETCH(QColor, color);
        QFETCH(bool, sheet);
        QFETCH(QString, title);
        // The answer is queued before the Shell is built, because the shell asks for the version
        // without being told to. Queued later, it could miss that first check.
        QVERIFY(_service.failNext({{"method", "checkVersion"},
                                   {"result", {{"severity", word.toStdString()}, {"version", "9.0.0"}}}}));
        Shell shell;
        Page page({shell.bloc.get()});
        // A valid time marks the check as finished. The wait is long because the request goes
        // through the real local service.
        QTRY_VERIFY_WITH_TIMEOUT(shell.bloc->state().lastCheckVersionTime.isValid(), 10000);
        QTRY_VERIFY(page.banners->updateSlot()->isVisible());
        QVERIFY(page.banners->updateSlot()->isShown());
        // The slot counts as shown while it is still fading in, so the opacity is awaited
        // separately.
        QTRY_COMPARE(page.banners->updateSlot()->opacity(), 1.0);
        QCOMPARE(page.banners->updateBanner()->color(), color);
        QCOMPARE(page.banners->updateBanner()->text()->text(),
                 QString("There is a newer version available for downloading"));
        QCOMPARE(page.banners->updateBanner()->link()->text(), QString("by link"));
        QVERIFY(page.banners->updateBanner()->link()->font().underline());
        QVERIFY(!page.banners->connectionSlot()->isShown());
        // A click on the link opens the download page.
        QTest::mouseClick(page.banners->updateBanner()->link(), Qt::LeftButton);
        QCOMPARE(_opened, QList<QUrl>{QUrl(Env::downloadNewVersionUrl())});
        // Emptied so that the later comparison sees only the link opened by the sheet's "Update"
        // button.
        _opened.clear();

        // For minor and major the absence of a sheet is checked next, so a sheet opened by mistake
        // needs time to appear first.
        settle();
        if (!sheet) {
            QVERIFY(!page.updateWatcher->sheet());
            QVERIFY(page.overlays().isEmpty());
            return;
        }
        QTRY_VERIFY(page.updateWatcher->sheet());
        ModalOverlay* overlay = page.updateWatcher->sheet();
        CoreUpdateSheet* content = page.updateWatcher->sheetContent();
        QCOMPARE(overlay->placement(), ModalOverlay::Placement::sheet);
        // Retried until the slide is over, since the geometry differs from the window's rectangle
        // while the sheet is moving.
        QTRY_COMPARE(content->geometry(), QRect(QPoint(0, 0), page.window->size()));  // full height, slid in
        QCOMPARE(content->title()->text(), title);
        const bool critical = word == "critical";
        // For critical a "Later" button must exist, and for block the pointer must be null, so a
        // blocked user is offered no way to postpone.
        QCOMPARE(content->laterButton() != nullptr, critical);
        QCOMPARE(content->updateButton()->size(), QSize(160, 48));
        QCOMPARE(content->updateButton()->backgroundColor(), QColor::fromRgba(0xFF4BAE50));
        QTest::mouseClick(content->updateButton(), Qt::LeftButton);
        QCOMPARE(_opened, QList<QUrl>{QUrl(Env::downloadNewVersionUrl())});
        settle();
        // Critical closes with "Update"; block stays.
        QCOMPARE(page.overlays().contains(overlay), !critical);
        QCOMPARE(page.updateWatcher->sheet() != nullptr, !critical);
        // The banner stays while the severity does.
        QVERIFY(page.banners->updateSlot()->isShown());
    }

    // "Later" closes the sheet; the next check with the same result opens it again.
    void laterClosesAndTheNextCheckReopens() {
        QVERIFY(_service.failNext(
            {{"method", "checkVersion"}, {"result", {{"severity", "critical"}, {"version", "9.0.0"}}}}));
        Shell shell;
        Page page({shell.bloc.get()});
        QTRY_VERIFY_WITH_TIMEOUT(page.updateWatcher->sheet(), 10000);
        // QPointer becomes null when the overlay is deleted. The wait after the click therefore
        // proves that the sheet is really gone and not merely hidden.
        QPointer<ModalOverlay> first = page.updateWatcher->sheet();
        QTest::mouseClick(page.updateWatcher->sheetContent()->laterButton(), Qt::LeftButton);
        QTRY_VERIFY(!first);
        QVERIFY(_opened.isEmpty());
        // The second check brings the same severity as the first, so the time is what shows that a
        // new result has arrived.
        const QDateTime checked = shell.bloc->state().lastCheckVersionTime;
        // The same answer is queued again for the second check, and again before the event that
        // triggers it.
        QVERIFY(_service.failNext(
            {{"method", "checkVersion"}, {"result", {{"severity", "critical"}, {"version", "9.0.0"}}}}));
        shell.bloc->add(CheckVersionEvent{});
        QTRY_VERIFY_WITH_TIMEOUT(shell.bloc->state().lastCheckVersionTime != checked, 10000);
        QTRY_VERIFY(page.updateWatcher->sheet());
        // Exactly one overlay means that the reopened sheet did not pile up on a leftover of the
        // first.
        QCOMPARE(page.overlays().size(), 1);
    }

    void dndNoticeOnceAndDisable() {
        Shell shell(demoUser(AppStatus::dnd));
        Page page({shell.bloc.get()});
        QTRY_VERIFY(page.snack());
        // Keeps the identity of the notice, so the later comparison can tell this snack bar from a
        // second one with the same text.
        QPointer<SnackBar> notice = page.snack();
        QCOMPARE(notice->spec().message, QString("You are in Do Not Disturb mode"));
        QVERIFY(notice->spec().showCloseIcon);
        QVERIFY(notice->spec().action);
        QCOMPARE(notice->spec().action->label, QString("Disable"));
        QVERIFY(page.banners->hasShownDndNotice());
        // Later states of the same page show no second notice.
        shell.bloc->add(CoreScreenSizeChangedEvent{QSize(500, 700)});
        QTRY_COMPARE(shell.bloc->state().screenSize, QSize(500, 700));
        settle();
        QCOMPARE(page.snack(), notice.data());
        notice->triggerAction();
        QTRY_COMPARE(int(shell.bloc->state().appStatus), int(AppStatus::online));
        // The status is checked in the store as well as in the state, so that "Disable" is known
        // to last beyond the running controller.
        QCOMPARE(int(shell.users.getUser()->appStatus), int(AppStatus::online));
    }

    void uploadResultShownOnce_data() {
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("saved") << true << "Settings saved successfully";
        QTest::newRow("refused") << false << "Oops! Something went wrong while saving the settings";
    }
    void uploadResultShownOnce() {
        QFETCH(bool, result);
        QFETCH(QString, text);
        Shell shell(demoUser(), false);
        Page page({shell.bloc.get()});
        // Queued before the event, so the save request meets this answer: true leads to the
        // success text, false to the failure text.
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"result", result}}));
        shell.bloc->add(CoreSaveSettingsToCloudEvent{true});
        QTRY_VERIFY_WITH_TIMEOUT(page.snack() && page.snack()->spec().message == text, 5000);
        // The view cleared the one-shot result.
        QTRY_VERIFY(!shell.bloc->state().isSaveSettingsToCloudSuccess.has_value());
        // Dismissed by hand so that a repeated message would show up as a new snack bar. The state
        // produced by the size change below must not bring it back.
        page.snack()->dismiss();
        shell.bloc->add(CoreScreenSizeChangedEvent{QSize(500, 700)});
        QTRY_COMPARE(shell.bloc->state().screenSize, QSize(500, 700));
        settle();
        QVERIFY(!page.snack());
    }

    void audioDeviceErrorShownOnce() {
        Shell shell(demoUser(), false);
        Page page({shell.bloc.get()});
        settle();
        // Clears whatever the startup may have shown, so the message awaited next can only come
        // from the event.
        SnackBarHost::of(page.window.get())->hideCurrent();
        shell.bloc->add(CoreSelectAudioDeviceErrorEvent{});
        QTRY_VERIFY(page.snack() && page.snack()->spec().message ==
                                        "An error occurred while changing one of the audio devices");
        QTRY_VERIFY(!shell.bloc->state().isSelectAudioDeviceError);
    }

    // A one-shot result followed by another state in the same turn of the
    // event loop (that state no longer carries it) is still shown, once.
    void aOneShotFollowedByAnotherStateIsShownOnce() {
        Shell shell(demoUser(), false);
        Page page({shell.bloc.get()});
        settle();
        SnackBarHost::of(page.window.get())->hideCurrent();
        QVERIFY(!page.snack());
        // Both events are added without returning to the event loop in between. A view that looked
        // only at the latest state would find the error flag already gone and show nothing.
        shell.bloc->add(CoreSelectAudioDeviceErrorEvent{});
        shell.bloc->add(CoreScreenSizeChangedEvent{QSize(500, 700)});
        QTRY_VERIFY(page.snack() && page.snack()->spec().message ==
                                        "An error occurred while changing one of the audio devices");
        const QPointer<SnackBar> shown = page.snack();
        QTRY_VERIFY(!shell.bloc->state().isSelectAudioDeviceError);
        shell.bloc->add(CoreScreenSizeChangedEvent{QSize(480, 700)});
        QTRY_COMPARE(shell.bloc->state().screenSize, QSize(480, 700));
        settle();
        // A living pointer shows that the first snack bar was not deleted, and the comparison
        // shows that it is still the current one. A second message would have replaced it.
        QVERIFY(shown);
        QCOMPARE(page.snack(), shown.data());
    }

    // No microphone and no speaker at all: the shell forces do-not-disturb
    // (stored, so incoming calls are declined), shows the audio banner and
    // the do-not-disturb notice; a device coming back takes the banner away.
    void noAudioDeviceForcesDoNotDisturb() {
        // Removes the virtual speaker and microphone of the sound server. The empty list of sinks
        // below confirms that the shell will start without an output device.
        _pulse.pactl({"unload-module", "module-null-sink"});
        _pulse.pactl({"unload-module", "module-null-source"});
        QCOMPARE(_pulse.pactl({"list", "short", "sinks"}).trimmed(), QString());
        // Created after the devices are gone, so it finds none from the start, and before the
        // Shell, which borrows it.
        AudioDeviceRepository devices(std::make_unique<AudioDevicesDataProvider>());
        Shell shell(demoUser(), false, nullptr, &devices);
        Page page({shell.bloc.get()});
        QTRY_VERIFY_WITH_TIMEOUT(shell.bloc->state().mediaDeviceAccessError, 15000);
        // The state and the stored user are awaited separately, because the forced status has to
        // reach both.
        QTRY_COMPARE(int(shell.bloc->state().appStatus), int(AppStatus::dnd));
        QTRY_COMPARE(int(shell.users.getUser()->appStatus), int(AppStatus::dnd));
        QTRY_VERIFY(page.banners->audioSlot()->isShown());
        QVERIFY(page.banners->audioSlot()->isVisible());
        auto* text = page.banners->audioSlot()->findChild<TrLabel*>();
        QVERIFY(text);
        QCOMPARE(text->text(), QString("The speakers or microphone are not detected or are not working"));
        QTRY_VERIFY(page.snack() && page.snack()->spec().message == "You are in Do Not Disturb mode");

        // Brings the devices back under the names softdesk_speaker and softdesk_mic. Besides
        // clearing the banner, this leaves devices in place for the next case, which expects no
        // audio error at its start.
        _pulse.pactl({"load-module", "module-null-sink", "sink_name=softdesk_speaker",
                      "sink_properties=device.description=Test-Speaker"});
        _pulse.pactl(
            {"load-module", "module-null-source", "source_name=softdesk_mic", "description=Test-Microphone"});
        QTRY_VERIFY_WITH_TIMEOUT(!shell.bloc->state().mediaDeviceAccessError, 15000);
        QTRY_VERIFY(!page.banners->audioSlot()->isShown());
    }

    // A call whose microphone delivers nothing goes on with silence, and
    // the agent is told: the shell shows the audio banner (and forces do not
    // disturb). Once the microphone delivers again, or the call ends, the
    // banner goes; the presence is left to the user.
    void silentCallMicrophoneShowsTheAudioBanner_data() {
        QTest::addColumn<bool>("callEnds");
        QTest::newRow("the microphone delivers again") << false;
        QTest::newRow("the call ends") << true;
    }
    void silentCallMicrophoneShowsTheAudioBanner() {
        QFETCH(bool, callEnds);
        AudioDeviceRepository devices(std::make_unique<AudioDevicesDataProvider>());
        Shell shell(demoUser(), false, nullptr, &devices);
        Page page({shell.bloc.get()});
        settle();
        // The devices themselves must be fine here, otherwise the error awaited below could come
        // from a missing device and not from the silent call.
        QVERIFY(!shell.bloc->state().mediaDeviceAccessError);
        // Atomic because the test changes it while the media pipeline reads it. It is declared
        // before the session, so the reference held by the capture stays valid for as long as the
        // session exists.
        std::atomic<bool> stalled{true};
        media::WebRtcSessionOptions options;
        // A capture that delivers no block while stalled.
        options.makeInput = [&stalled] { return media::test::makeStallableTone(440, &stalled); };
        // Discards the sound, so the call needs no real output device.
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        // The session is never handed to the shell, which has only the device repository. The case
        // thus also covers how a silent microphone in a call becomes known outside it.
        media::WebRtcSession call({}, options);
        QVERIFY(!test::await(call.createOffer(sip::MediaDirection::SendRecv)).isEmpty());
        // Holds right after the offer because stalled was true before the capture was created.
        QVERIFY(call.isMicrophoneSilent());
        QTRY_VERIFY_WITH_TIMEOUT(shell.bloc->state().mediaDeviceAccessError, 15000);
        QTRY_VERIFY(page.banners->audioSlot()->isShown());
        QTRY_COMPARE(int(shell.bloc->state().appStatus), int(AppStatus::dnd));

        if (callEnds) {
            call.close();
        } else {
            // From here the tone delivers blocks. The session has to notice this first, and only
            // then is the shell expected to drop its error.
            stalled = false;
            QTRY_VERIFY_WITH_TIMEOUT(!call.isMicrophoneSilent(), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shell.bloc->state().mediaDeviceAccessError, 15000);
        QTRY_VERIFY(!page.banners->audioSlot()->isShown());
        // Removing the cause takes away the banner but not the forced do-not-disturb, so the
        // status must still be dnd.
        QCOMPARE(int(shell.bloc->state().appStatus), int(AppStatus::dnd));
        // In the row where the call ends this is a second close, so closing twice has to be
        // harmless.
        call.close();
    }

    void lostConnectionDialogAndBanner() {
        Shell shell;
        Page page({shell.bloc.get()});
        settle();
        QVERIFY(!page.banners->connectionSlot()->isShown());
        shell.bloc->onInternetOffline();
        QTRY_VERIFY(page.lostConnection->dialog());
        QVERIFY(page.lostConnection->isDialogShown());
        // This flag is what makes the click on the scrim further down have no effect.
        QVERIFY(!page.lostConnection->dialog()->isDismissible());
        QVERIFY(page.banners->connectionSlot()->isShown());
        QVERIFY(page.banners->connectionSlot()->isVisible());
        auto* title = page.lostConnection->dialog()->findChild<TrLabel*>("LostConnectionTitle");
        QVERIFY(title);
        QCOMPARE(title->text(), QString("No internet connection"));
        // A tap on the scrim does not close it.
        QPointer<ModalOverlay> dialog = page.lostConnection->dialog();
        // The point lies in the corner of the overlay, away from the dialog's content, so the
        // click hits the scrim.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        settle();
        QVERIFY(dialog && dialog->isVisible());
        // Back on line: the dialog closes by itself and the banner goes.
        shell.bloc->onInternetOnline();
        QTRY_VERIFY(!dialog);
        QVERIFY(!page.lostConnection->isDialogShown());
        QTRY_VERIFY(!page.banners->connectionSlot()->isShown());
        QVERIFY(page.overlays().isEmpty());
    }

    void returningConnectionWithdrawsTheCloseRequest() {
        Shell shell;
        Page page({shell.bloc.get()});
        settle();
        shell.bloc->onInternetOffline();
        QTRY_VERIFY(page.lostConnection->dialog());
        shell.bloc->onWindowClose();
        QTRY_VERIFY(page.closeWatcher->dialog());
        // The two overlays are the lost-connection dialog and the close confirmation. Both have to
        // be open for the returning connection to take the request back.
        QCOMPARE(page.overlays().size(), 2);
        shell.bloc->onInternetOnline();
        QTRY_VERIFY(!shell.bloc->state().closeWindows);
        QTRY_VERIFY(page.overlays().isEmpty());
        // Withdrawing the request must not pass for a "Yes", so the window was never told to
        // terminate.
        QVERIFY(shell.window.journal.filter("terminate").isEmpty());
    }

    void closingLostConnectionByHandClosesNothingElse() {
        Shell shell;
        Page page({shell.bloc.get()});
        settle();
        shell.bloc->onInternetOffline();
        QTRY_VERIFY(page.lostConnection->dialog());
        // Closing by hand leaves the shell off line but without its dialog. When the connection
        // returns, there is no dialog left to close, and the confirmation opened meanwhile must
        // not be closed in its place.
        QTest::mouseClick(page.lostConnection->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!page.lostConnection->dialog());
        shell.bloc->onWindowClose();
        QTRY_VERIFY(page.closeWatcher->dialog());
        QPointer<ModalOverlay> confirmation = page.closeWatcher->dialog();
        shell.bloc->onInternetOnline();
        QTRY_VERIFY(shell.bloc->state().isInternetAvailable);
        // The confirmation would disappear only some time after the state change, so the check
        // waits for that chance to pass.
        settle();
        QVERIFY(confirmation);
        QVERIFY(shell.bloc->state().closeWindows);
    }

    void closeDialogNoThenYes() {
        Shell shell(demoUser(), false);
        Page page({shell.bloc.get()});
        settle();
        // Drops the window calls made during startup, so the comparisons below see only what
        // closing causes.
        shell.window.journal.clear();
        shell.bloc->onWindowClose();
        QTRY_VERIFY(page.closeWatcher->dialog());
        QCOMPARE(page.overlays().size(), 2);  // over the lost-connection dialog (off line)
        QVERIFY(!page.closeWatcher->dialog()->isDismissible());
        QCOMPARE(page.closeWatcher->text()->text(),
                 QString("Closing the application will finish all ongoing calls, and you will stop receiving "
                         "new calls. Are you sure?"));
        QCOMPARE(page.closeWatcher->yesButton()->size(), QSize(160, 48));
        QCOMPARE(page.closeWatcher->yesButton()->backgroundColor(), QColor::fromRgba(0xFF4BAE50));
        QCOMPARE(page.closeWatcher->noButton()->backgroundColor(), QColor::fromRgba(0xFF979797));
        // "No": keeps running.
        QPointer<ModalOverlay> first = page.closeWatcher->dialog();
        QTest::mouseClick(page.closeWatcher->noButton(), Qt::LeftButton);
        QTRY_VERIFY(!first);
        QTRY_VERIFY(!shell.bloc->state().closeWindows);
        // After "No" the window must not receive any call at all, not even one that lifts the
        // close prevention.
        QVERIFY(shell.window.journal.isEmpty());
        // The next close asks again; "Yes" without calls ends at once, in order.
        shell.bloc->onWindowClose();
        QTRY_VERIFY(page.closeWatcher->dialog());
        QTest::mouseClick(page.closeWatcher->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(shell.bloc->state().confirmedCloseWindows);
        // The prevention is lifted before the window is told to end, so the closing is not held
        // back by it. The whole list is compared, so an extra, missing or swapped call fails the
        // case.
        QTRY_COMPARE(shell.window.journal, QStringList({"setPreventClose(0)", "terminate", "close"}));
        QVERIFY(page.closeWatcher->hasEnded());
    }

    // The transport going away for real shows the banner while on line;
    // the engine's errors become alerts and are cleared.
    void transportBannerAndEngineErrors() {
        QVERIFY2(ensureKamailio(), "Kamailio did not start");
        test::EngineFixture engine("101");
        QVERIFY(engine.waitRegistered());
        Shell shell(demoUser(), true, engine.bloc.get());
        // The banner for the transport and the engine's errors need the engine's controller, so it
        // is passed as the second entry of the context.
        Page page({shell.bloc.get(), engine.bloc.get()});
        settle();
        QVERIFY(shell.bloc->state().isInternetAvailable);
        QVERIFY(!page.banners->connectionSlot()->isShown());
        // The internet stays available for the shell, so the connection banner can only come from
        // the lost transport. The engine's state is awaited first because the banner follows it.
        _kamailio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(engine.s().kamailioTransportStatus, KamailioTransportStatus::disconnected,
                                  8000);
        QTRY_VERIFY(page.banners->connectionSlot()->isShown());
        auto* text = page.banners->connectionSlot()->findChild<TrLabel*>();
        QCOMPARE(text->text(), QString("Unable to establish connection with PBX servers"));
        // Restarting lets the engine reconnect and leaves the rig running for the next case that
        // needs it.
        QVERIFY(_kamailio.start());
        QTRY_COMPARE_WITH_TIMEOUT(engine.s().kamailioTransportStatus, KamailioTransportStatus::connected,
                                  8000);
        QTRY_VERIFY(!page.banners->connectionSlot()->isShown());

        engine.bloc->add(SetVoIPErrorEvent{VoIPError::spyCallExistError});
        QTRY_VERIFY(page.snack() &&
                    page.snack()->spec().message == "Finish the call before starting to listen to a new one");
        // The error is a one-shot value that has to be empty before the next one is sent.
        // Otherwise the second wait could not tell which error was cleared.
        QTRY_VERIFY(!engine.s().voIPError);
        engine.bloc->add(SetVoIPErrorEvent{VoIPError::connectToSpyError});
        QTRY_VERIFY(page.snack() &&
                    page.snack()->spec().message == "Failed to connect to the dialog, please try again");
        QTRY_VERIFY(!engine.s().voIPError);
    }

    // "Yes" with a ringing call ends it (the far end hears the end) and then
    // the application.
    void yesWithACallEndsItThenQuits() {
        QVERIFY2(ensureKamailio(), "Kamailio did not start");
        test::EngineFixture engine("101");
        QVERIFY(engine.waitRegistered());
        test::FarEnd far("102");
        QVERIFY(far.ok && far.waitRegistered());
        Shell shell(demoUser(), true, engine.bloc.get());
        Page page({shell.bloc.get(), engine.bloc.get()});
        QVERIFY(far.dial("101"));
        // The call must have reached the engine before the close, or "Yes" would take the path
        // without calls and end at once.
        QVERIFY(engine.waitCalls(1));
        shell.window.journal.clear();
        shell.bloc->onWindowClose();
        QTRY_VERIFY(page.closeWatcher->dialog());
        QTest::mouseClick(page.closeWatcher->yesButton(), Qt::LeftButton);
        // Checked right after the click, without waiting: the guard is already active while the
        // call is still being ended.
        QVERIFY(page.closeWatcher->isGuardActive());
        // The call has to be gone from the engine before the window calls are compared, as
        // quitting comes last.
        QVERIFY(engine.waitCalls(0));
        QTRY_COMPARE(shell.window.journal, QStringList({"setPreventClose(0)", "terminate", "close"}));
        // The call was still ringing, so the far end may see its end as Ended or as Failed. Either
        // one proves that it was told.
        QTRY_VERIFY(far.count(sip::CallStateKind::Ended) + far.count(sip::CallStateKind::Failed) >= 1);
    }

    void screenshots() {
        const QString dir = qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR");
        if (dir.isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        QVERIFY(QDir().mkpath(dir));
        // A failing check inside the lambda returns only from the lambda. The case is then marked
        // as failed but goes on with the next picture.
        auto save = [&](Page& p, const QString& name) {
            QTest::qWait(150);
            const QSize size = p.window->size();
            // The first arg() fills both texts in one step, so a percent sign in the directory
            // name is not taken for a placeholder. For the minor banner at the small size the name
            // ends in core_update_banner_minor_320x568.png.
            const QString file =
                QString("%1/core_%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            QVERIFY2(p.window->grab().save(file), qPrintable(file));
        };
        // The pictures are taken once in a narrow and once in a wider window. Each scene has its
        // own scope, so its Shell and Page are gone before the next one starts.
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            for (const QString word : {"minor", "major", "critical", "block"}) {
                QVERIFY(_service.reset());
                QVERIFY(_service.failNext(
                    {{"method", "checkVersion"},
                     {"result", {{"severity", word.toStdString()}, {"version", "9.0.0"}}}}));
                Shell shell;
                Page page({shell.bloc.get()}, size);
                QTRY_VERIFY_WITH_TIMEOUT(page.banners->updateSlot()->isShown(), 10000);
                QTRY_COMPARE(page.banners->updateSlot()->opacity(), 1.0);
                if (word == "critical" || word == "block") {
                    QTRY_VERIFY(page.updateWatcher->sheet());
                    save(page, "update_sheet_" + word);
                    // The sheet covers the whole window, so it is closed before the banner beneath
                    // it can be saved.
                    page.updateWatcher->sheet()->close();
                    QTRY_VERIFY(page.overlays().isEmpty());
                }
                SnackBarHost::of(page.window.get())->hideCurrent();
                save(page, "update_banner_" + word);
            }
            {
                QVERIFY(_service.reset());
                Shell shell;
                Page page({shell.bloc.get()}, size);
                settle();
                shell.bloc->onInternetOffline();
                QTRY_VERIFY(page.lostConnection->dialog());
                QTRY_COMPARE(page.banners->connectionSlot()->opacity(), 1.0);
                save(page, "lost_connection");
                // Only the dialog closes. The shell is still off line, so the connection banner
                // stays for the next picture.
                QTest::mouseClick(page.lostConnection->closeButton(), Qt::LeftButton);
                QTRY_VERIFY(page.overlays().isEmpty());
                save(page, "connection_banner");
                // The audio banner over the connection banner (the device
                // check needs a sound server; the slot is shown directly).
                page.banners->audioSlot()->setShown(true);
                QTRY_COMPARE(page.banners->audioSlot()->opacity(), 1.0);
                save(page, "audio_banner");
                shell.bloc->onWindowClose();
                QTRY_VERIFY(page.closeWatcher->dialog());
                save(page, "close_dialog");
            }
            {
                QVERIFY(_service.reset());
                Shell shell(demoUser(AppStatus::dnd), false);
                Page page({shell.bloc.get()}, size);
                QTRY_VERIFY(page.snack());
                // The shell starts off line here, so the lost-connection dialog may lie over the
                // notice. It is closed only if it has opened.
                if (page.lostConnection->dialog()) page.lostConnection->dialog()->close();
                save(page, "dnd_notice");
            }
        }
    }
};

}  // namespace softdesk

// The generated moc code is included after this line because the Q_OBJECT class is defined in this
// source file and not in a header. Without it the test would not link.
SOFTDESK_TEST_MAIN(softdesk::CoreBannersTest)
#include "core_banners_test.moc"
