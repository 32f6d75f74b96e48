// The Scout, call-history, VoIP and power-dialer settings pages, opened from
// the settings menu over the real shell controller (uploads to the local
// service) and the real call engine (registered at Kamailio): what each page
// shows, what each control stores, the one upload on leaving, and the SIP
// reconnection of "Apply changes now". With the argument "screenshots" and
// SOFTDESK_SCREENSHOTS_DIR set it writes each page at both sizes.

#include "app/translations/app_translations.h"
#include "bloc/core/core_bloc.h"
#include "bloc/settings/call_history_settings_bloc.h"
#include "bloc/settings/power_dialer_settings_bloc.h"
#include "bloc/settings/scout_settings_bloc.h"
#include "bloc/settings/view/call_history_settings_view.h"
#include "bloc/settings/view/power_dialer_settings_view.h"
#include "bloc/settings/view/scout_settings_view.h"
#include "bloc/settings/view/settings_page.h"
#include "bloc/settings/view/settings_view.h"
#include "bloc/settings/view/settings_widget.h"
#include "bloc/settings/view/voip_settings_view.h"
#include "bloc/settings/voip_settings_bloc.h"
#include "repositories/authentication_repository.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/form/stun_server_field.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {
namespace {

using Recorded = ::LocalServiceProcess::Json;

// The shell's controller over the engine's stores, uploading to the local
// service on its demo ports; offline, so it makes no checks of its own.
struct Shell {
    test::EngineFixture& engine;
    SettingsRepository uploader;
    UserRepository userRepository;
    AuthenticationRepository authenticationRepository;
    std::unique_ptr<CoreBloc> core;

    explicit Shell(test::EngineFixture& e)
        : engine(e),
          uploader(&e.settingsStore, &e.users,
                   std::make_unique<CloudSettingsDataProvider>(std::make_unique<ApiClient>())),
          userRepository(&e.users, std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>())),
          authenticationRepository(
              std::make_unique<AuthenticationAPIDataProvider>(std::make_unique<ApiClient>()),
              &e.settingsStore, &e.users,
              std::make_unique<GoogleSignInDataProvider>([](const QUrl&) { return false; })) {
        CoreRepositories r;
        r.authentication = &authenticationRepository;
        r.settings = &uploader;
        r.user = &userRepository;
        CoreCollaborators c;
        c.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
    }
    ~Shell() {
        // An upload still waiting for its answer would hold the store's
        // turn for good once this shell's client is gone, and the next
        // test's uploads would wait behind it.
        (void)QTest::qWaitFor([&] { return engine.settingsStore.uploadTurns().idle(); }, 10000);
        if (!core->isClosed()) test::await(core->close());
    }
    CorePageContext context() {
        return {core.get(), engine.bloc.get(), nullptr, &engine.telephony, &uploader};
    }
};

// A window whose navigator holds a stand-in for the shell page and the
// settings menu over it, as the top menu leaves them.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(widget.get());
    SettingsView* menu;

    Window(CorePageContext shell, QSize size = QSize(320, 568)) {
        auto* layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        widget->resize(size);
        DisplayMetrics::instance().setWindow(widget.get());
        navigator->push("/core", new QWidget);
        menu = new SettingsView(shell);
        navigator->push(SettingsView::kRouteName, menu);
        widget->show();
        widget->activateWindow();
        (void)QTest::qWaitForWindowActive(widget.get());
        QCoreApplication::processEvents();
    }
    template <typename V>
    V* open(SettingsRow row) {
        menu->open(row);
        QCoreApplication::processEvents();
        return qobject_cast<V*>(navigator->currentPage());
    }
    QString top() const { return navigator->currentRouteName(); }
};

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Leaves the top page the way the user does.
void leave(QWidget* page, bool byEsc) {
    auto* frame = qobject_cast<SettingsPage*>(page);
    QVERIFY(frame);
    if (byEsc) {
        QTest::keyClick(frame, Qt::Key_Escape);
    } else {
        click(frame->backButton());
    }
}

// The record a "saveSettings" request carried, decoded.
Json uploadedRecord(const Recorded& request) {
    const QByteArray body = ::LocalServiceProcess::bodyOf(request);
    const Recorded rpc = Recorded::parse(body.begin(), body.end());
    const QByteArray text =
        QByteArray::fromBase64(QByteArray::fromStdString(rpc.at("params").at("settings").get<std::string>()));
    return Json::parse(text.begin(), text.end());
}

// One field of a record as JSON text: "\"28\"" for a text, "true" for a flag.
QString storedText(const Json& record, const QString& section, const QString& field) {
    return QString::fromStdString(record.at(section.toStdString()).at(field.toStdString()).dump());
}

QString boxText(QWidget* page, const char* name) {
    auto* box = page->findChild<SettingsChoiceBox*>(name);
    return box ? box->currentText() : QStringLiteral("<none>");
}

bool ticked(QWidget* page, const char* name) {
    auto* row = page->findChild<SettingsCheckRow*>(name);
    return row && row->isChecked();
}

// The TCP source ports the REGISTER requests reached Kamailio from, in the
// order they came.
QList<int> registerPorts(const sip::test::KamailioRig& kamailio) {
    static const QRegularExpression line(QStringLiteral("request REGISTER \\S+ from [0-9.]+:(\\d+) over"));
    QList<int> ports;
    for (auto it = line.globalMatch(kamailio.log()); it.hasNext();)
        ports << it.next().captured(1).toInt();
    return ports;
}

QSet<int> newPorts(const QList<int>& now, const QList<int>& before) {
    QSet<int> out;
    for (int port : now)
        if (!before.contains(port)) out.insert(port);
    return out;
}

// The texts of `page` cut where they are shown without an ellipsis: a
// one-line label wider than its room, a wrapped label or check box taller
// than its room, anything running past the window's right edge.
QStringList cutTexts(QWidget* page) {
    QStringList out;
    QWidget* window = page->window();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0) continue;
        QString text;
        bool cut = false;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
            text = label->text();
            auto* translated = qobject_cast<TrLabel*>(label);
            const QString shown = translated ? translated->shownText() : label->text();
            if (label->wordWrap())
                cut = label->heightForWidth(label->width()) > label->height();
            else
                cut = label->fontMetrics().horizontalAdvance(shown) >
                      label->contentsRect().width() - 2 * label->margin();
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            text = box->text();
            cut = box->hasHeightForWidth() ? box->heightForWidth(box->width()) > box->height()
                                           : box->sizeHint().width() > box->width();
        } else {
            continue;
        }
        if (cut || w->mapTo(window, QPoint(w->width(), 0)).x() > window->width())
            out << QString("%1 \"%2\"").arg(w->metaObject()->className(), text);
    }
    return out;
}

}  // namespace

class SettingsPagesViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY(_kamailio.start());
        _engine = std::make_unique<test::EngineFixture>("101");
        QVERIFY(_engine->waitRegistered());
    }
    void cleanupTestCase() { _engine.reset(); }
    void init() {
        QVERIFY(_service.reset());
        _engine->settingsStore.setSettings(Settings::defaultState());
    }

    // Leaving a page by its back arrow or by Esc uploads the stored record
    // once and returns to the menu; a choice on the page is in the record as
    // the text of its number.
    void leavingUploadsOnce_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("choice");  // chosen before leaving; "" for none
        // clang-format off
        QTest::newRow("scout, arrow") << int(SettingsRow::scout) << false << "scoutSettings" << "periodInDays" << "28";
        QTest::newRow("scout, Esc") << int(SettingsRow::scout) << true << "scoutSettings" << "periodInDays" << "";
        QTest::newRow("call history, arrow") << int(SettingsRow::callHistory) << false << "callHistorySettings" << "callsLimit" << "";
        QTest::newRow("call history, Esc") << int(SettingsRow::callHistory) << true << "callHistorySettings" << "callsLimit" << "100";
        QTest::newRow("voip, arrow") << int(SettingsRow::voip) << false << "voIPSettings" << "userSTUNServer" << "";
        QTest::newRow("voip, Esc") << int(SettingsRow::voip) << true << "voIPSettings" << "userSTUNServer" << "";
        QTest::newRow("power dialer, arrow") << int(SettingsRow::powerDialer) << false << "powerDialerSettings" << "timeoutBetweenCalls" << "300";
        QTest::newRow("power dialer, Esc") << int(SettingsRow::powerDialer) << true << "powerDialerSettings" << "timeoutBetweenCalls" << "";
        // clang-format on
    }
    void leavingUploadsOnce() {
        QFETCH(int, row);
        QFETCH(bool, byEsc);
        QFETCH(QString, section);
        QFETCH(QString, field);
        QFETCH(QString, choice);
        Shell shell(*_engine);
        Window w(shell.context());
        QWidget* page = w.open<QWidget>(SettingsRow(row));
        QVERIFY(page);
        const QString route = w.top();
        QVERIFY(route != SettingsView::kRouteName);
        if (!choice.isEmpty()) {
            const QList<SettingsChoiceBox*> boxes = page->findChildren<SettingsChoiceBox*>();
            bool chosen = false;
            for (SettingsChoiceBox* box : boxes)
                if (!chosen && box->choose(choice)) chosen = true;
            QVERIFY(chosen);
            QTRY_COMPARE(storedText(_engine->settingsStore.getSettings()->toJson(), section, field),
                         "\"" + choice + "\"");
        }
        QVERIFY(_service.requests("saveSettings").empty());

        leave(page, byEsc);
        QTRY_COMPARE(w.top(), QString(SettingsView::kRouteName));
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("saveSettings").size() >= 1, 10000);
        const Json stored = _engine->settingsStore.getSettings()->toJson();
        QCOMPARE(QString::fromStdString(uploadedRecord(_service.requests("saveSettings").front()).dump()),
                 QString::fromStdString(stored.dump()));

        // A second visit's upload is the next request: the first leave sent
        // only one.
        QWidget* again = w.open<QWidget>(SettingsRow(row));
        QVERIFY(again);
        leave(again, !byEsc);
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("saveSettings").size() >= 2, 10000);
        QTRY_COMPARE(w.top(), QString(SettingsView::kRouteName));
        QCOMPARE(_service.requests("saveSettings").size(), size_t(2));
    }

    void defaultsAsShown() {
        Shell shell(*_engine);
        Window w(shell.context());
        auto* scout = w.open<ScoutSettingsView>(SettingsRow::scout);
        QVERIFY(scout);
        QCOMPARE(boxText(scout, "ScoutPeriodInDays"), QString("7"));
        QCOMPARE(boxText(scout, "ScoutSessionsLimit"), QString("10"));
        QVERIFY(ticked(scout, "ScoutGeneralInfo") && ticked(scout, "ScoutAllSessions") &&
                ticked(scout, "ScoutTopPages"));
        w.navigator->pop();
        auto* history = w.open<CallHistorySettingsView>(SettingsRow::callHistory);
        QVERIFY(history);
        QCOMPARE(boxText(history, "CallHistoryPeriodInDays"), QString("7"));
        QCOMPARE(boxText(history, "CallHistoryCallsLimit"), QString("25"));
        w.navigator->pop();
        auto* voip = w.open<VoIPSettingsView>(SettingsRow::voip);
        QVERIFY(voip);
        QVERIFY(ticked(voip, "VoIPDeclineInbound"));
        QCOMPARE(voip->stunServer()->field()->text(), QString());
        QVERIFY(!voip->applyButton()->isVisible());
        w.navigator->pop();
        auto* dialer = w.open<PowerDialerSettingsView>(SettingsRow::powerDialer);
        QVERIFY(dialer);
        QCOMPARE(boxText(dialer, "PowerDialerTimeoutBetweenCalls"), QString("60"));
        QCOMPARE(boxText(dialer, "PowerDialerDialingDuration"), QString("30"));
        QVERIFY(!ticked(dialer, "PowerDialerIsPriority"));
    }

    // A stored value the list does not offer (the server's copy may hold
    // any text) shows no entry and stays stored, uploads included, until the
    // user picks one.
    void unknownStoredValueIsKept_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pick");
        // clang-format off
        QTest::newRow("scout days") << int(SettingsRow::scout) << "ScoutPeriodInDays" << "scoutSettings" << "periodInDays" << "14";
        QTest::newRow("history limit") << int(SettingsRow::callHistory) << "CallHistoryCallsLimit" << "callHistorySettings" << "callsLimit" << "50";
        QTest::newRow("dialer duration") << int(SettingsRow::powerDialer) << "PowerDialerDialingDuration" << "powerDialerSettings" << "dialingDuration" << "45";
        // clang-format on
    }
    void unknownStoredValueIsKept() {
        QFETCH(int, row);
        QFETCH(QString, box);
        QFETCH(QString, section);
        QFETCH(QString, field);
        QFETCH(QString, pick);
        Json record = Settings::defaultState().toJson();
        record[section.toStdString()][field.toStdString()] = "9000";
        _engine->settingsStore.setSettings(Settings::fromJson(record));
        const auto storedValue = [&] {
            return storedText(_engine->settingsStore.getSettings()->toJson(), section, field);
        };
        Shell shell(*_engine);
        Window w(shell.context());
        QWidget* page = w.open<QWidget>(SettingsRow(row));
        auto* choice = page->findChild<SettingsChoiceBox*>(box);
        QVERIFY(choice);
        QCOMPARE(choice->currentIndex(), -1);
        leave(page, false);
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("saveSettings").size() == 1, 10000);
        QCOMPARE(storedText(uploadedRecord(_service.requests("saveSettings").front()), section, field),
                 QString("\"9000\""));
        QCOMPARE(storedValue(), QString("\"9000\""));

        page = w.open<QWidget>(SettingsRow(row));
        choice = page->findChild<SettingsChoiceBox*>(box);
        QVERIFY(choice->choose(pick));
        QTRY_COMPARE(storedValue(), "\"" + pick + "\"");
        QCOMPARE(choice->currentText(), pick);
    }

    // Too short text is refused with its error; a valid server is stored at
    // once and offers "Apply changes now", whose one press reconnects the
    // agent once (a REGISTER over one new connection at Kamailio) with the
    // server first in its list, and hides the button.
    void stunServerApply() {
        Shell shell(*_engine);
        Window w(shell.context());
        auto* voip = w.open<VoIPSettingsView>(SettingsRow::voip);
        QVERIFY(voip);
        QLineEdit* field = voip->stunServer()->field();
        field->setFocus();
        QTest::keyClicks(field, "ab");
        QTRY_COMPARE(voip->stunServer()->errorWidget()->text(), QString("STUN server is too short"));
        QVERIFY(!voip->applyButton()->isVisible());
        QCOMPARE(_engine->settingsStore.getSettings()->voIPSettings.userSTUNServer, QString());

        field->clear();
        QTest::keyClicks(field, "stun.example.com:3478");
        QTRY_VERIFY(voip->applyButton()->isVisible());
        QCOMPARE(_engine->settingsStore.getSettings()->voIPSettings.userSTUNServer,
                 QString("stun.example.com:3478"));
        QCOMPARE(voip->stunServer()->errorWidget()->text(), QString());

        test::LogCapture logs;
        const QList<int> before = registerPorts(_kamailio);
        click(voip->applyButton());
        QTRY_VERIFY(!voip->applyButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!newPorts(registerPorts(_kamailio), before).isEmpty(), 10000);
        QVERIFY(_engine->waitRegistered());
        QCOMPARE(newPorts(registerPorts(_kamailio), before).size(), 1);
        const QStringList built = logs.linesMatching("SIPUARepository:_buildSetting: STUN-Servers:");
        QCOMPARE(built.size(), 1);
        QVERIFY2(built.front().contains("[{url: stun:stun.example.com:3478}"), qPrintable(built.front()));
        QCOMPARE(field->text(), QString("stun.example.com:3478"));
    }

    // With a call live, the reconnect (which ends it) waits for the user's
    // word: "No" keeps the call and the connection, "Yes" reconnects.
    void applyAsksWhileCallsAreLive() {
        Shell shell(*_engine);
        Window w(shell.context());
        auto* voip = w.open<VoIPSettingsView>(SettingsRow::voip);
        QVERIFY(voip);
        test::FarEnd far("102");
        QVERIFY(far.waitRegistered());
        QVERIFY(far.dial("101"));
        QVERIFY(_engine->waitCalls(1));
        QTest::keyClicks(voip->stunServer()->field(), "stun.example.com:3478");
        QTRY_VERIFY(voip->applyButton()->isVisible());

        const QList<int> before = registerPorts(_kamailio);
        click(voip->applyButton());
        QTRY_VERIFY(voip->confirmDialog());
        click(voip->confirmDialog()->findChild<CancelButton*>("VoIPApplyConfirmNo"));
        QTRY_VERIFY(!voip->confirmDialog());
        QVERIFY(voip->applyButton()->isVisible());
        QCOMPARE(_engine->s().calls->size(), 1);

        click(voip->applyButton());
        QTRY_VERIFY(voip->confirmDialog());
        click(voip->confirmDialog()->findChild<PrimaryButton*>("VoIPApplyConfirmYes"));
        QVERIFY(_engine->waitCalls(0));
        QTRY_VERIFY(!voip->applyButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!newPorts(registerPorts(_kamailio), before).isEmpty(), 10000);
        QVERIFY(_engine->waitRegistered());
        QCOMPARE(newPorts(registerPorts(_kamailio), before).size(), 1);
    }

    // At the narrowest window in Polish (the longest texts) every page's
    // title and check box shows its text whole, wrapped, or cut with an
    // ellipsis, never cut off.
    void polishAtTheNarrowestWidth_data() {
        QTest::addColumn<int>("row");  // -1: the menu itself
        QTest::newRow("menu") << -1;
        QTest::newRow("application") << int(SettingsRow::application);
        QTest::newRow("notifications and sounds") << int(SettingsRow::notificationsAndSounds);
        QTest::newRow("scout") << int(SettingsRow::scout);
        QTest::newRow("call history") << int(SettingsRow::callHistory);
        QTest::newRow("voip") << int(SettingsRow::voip);
        QTest::newRow("power dialer") << int(SettingsRow::powerDialer);
    }
    void polishAtTheNarrowestWidth() {
        QFETCH(int, row);
        test::await(appTranslations().ensureInitialized());
        appTranslations().setLanguage("pl");
        const auto english = qScopeGuard([] { appTranslations().setLanguage("en"); });
        Shell shell(*_engine);
        Window w(shell.context(), QSize(320, 568));
        if (row >= 0) w.open<QWidget>(SettingsRow(row));
        QWidget* page = w.navigator->currentPage();
        QVERIFY(page);
        QCoreApplication::processEvents();
        // The page fits the window as it is: it does not widen it.
        QCOMPARE(w.widget->size(), QSize(320, 568));
        ::test::shootWindow(w.widget.get(),
                            QString("settings_pl_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        const QStringList cut = cutTexts(page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        Shell shell(*_engine);
        Window w(shell.context(), QSize(600, 800));
        QVERIFY(w.open<ScoutSettingsView>(SettingsRow::scout));
        ::test::shootWindow(w.widget.get(), "settings_scout");
        w.navigator->pop();
        QVERIFY(w.open<CallHistorySettingsView>(SettingsRow::callHistory));
        ::test::shootWindow(w.widget.get(), "settings_call_history");
        w.navigator->pop();
        QVERIFY(w.open<PowerDialerSettingsView>(SettingsRow::powerDialer));
        ::test::shootWindow(w.widget.get(), "settings_power_dialer");
        w.navigator->pop();
        auto* voip = w.open<VoIPSettingsView>(SettingsRow::voip);
        QVERIFY(voip);
        ::test::shootWindow(w.widget.get(), "settings_voip");
        QTest::keyClicks(voip->stunServer()->field(), "stun.example");
        QTRY_VERIFY(!voip->stunServer()->errorWidget()->text().isEmpty());
        ::test::shootWindow(w.widget.get(), "settings_voip_error");
        QTest::keyClicks(voip->stunServer()->field(), ".com:3478");
        QTRY_VERIFY(voip->applyButton()->isVisible());
        ::test::shootWindow(w.widget.get(), "settings_voip_apply");
        test::FarEnd far("102");
        QVERIFY(far.waitRegistered());
        QVERIFY(far.dial("101"));
        QVERIFY(_engine->waitCalls(1));
        click(voip->applyButton());
        QTRY_VERIFY(voip->confirmDialog());
        ::test::shootWindow(w.widget.get(), "settings_voip_confirm");
        click(voip->confirmDialog()->findChild<CancelButton*>("VoIPApplyConfirmNo"));
        far.ua.stop();
        QVERIFY(_engine->waitCalls(0));
    }

private:
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    std::unique_ptr<test::EngineFixture> _engine;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SettingsPagesViewTest)
#include "settings_pages_view_test.moc"
