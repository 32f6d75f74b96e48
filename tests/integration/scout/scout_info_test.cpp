// The site-visitors page and the caller-information panels over the local
// service: what each request carries (as the service records it), the
// server's pushes over a real event socket, the link rule and what each
// page shows. With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes each
// page at 320x568 and 600x800 as PNG files.

#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/outside_texts.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"

#include "base/app_version.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/clients_on_site/components/clients_on_site_list_widget.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/scout_info/scout_info_view.h"
#include "bloc/scout_info/scout_link_widget.h"
#include "bloc/scout_info_crm/scout_info_crm_bloc.h"
#include "bloc/scout_info_crm/scout_info_crm_view.h"
#include "bloc/scout_info_qvd/scout_info_qvd_bloc.h"
#include "bloc/scout_info_qvd/scout_info_qvd_view.h"
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/events_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace softdesk {

namespace {

namespace test = softdesk::test;

const QString kOlena = "GA1.2.5501.1";
const QString kOlenaNumber = "380441234567";

User demoUser(bool crmIntegration) { return test::signedInUser({{"crmIntegrationExists", crmIntegration}}); }

Json paramsOf(const Json& recorded) {
    const QByteArray body = LocalServiceProcess::bodyOf(recorded);
    return Json::parse(body.begin(), body.end()).at("params");
}

QString header(const Json& recorded, const char* name) {
    for (const Json& pair : recorded.at("headers"))
        if (QString::fromStdString(pair[0].get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromStdString(pair[1].get<std::string>());
    return "<none>";
}

// The service, the stores with the demo user, the repositories of the
// pages, the server events over a real socket and a window with a navigator.
struct Rig {
    LocalServiceProcess service;
    test::ShellStores stores;
    QDateTime now = QDateTime::currentDateTime();
    TelephonyDataStoreRepository telephony;
    std::unique_ptr<ScoutInfoRepository> scoutInfo;
    std::unique_ptr<ClientsOnSiteRepository> visitors;
    std::unique_ptr<EventsRepository> events;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());

    explicit Rig(bool crmIntegration = false, const Settings& settings = Settings::defaultState())
        : stores(demoUser(crmIntegration), settings) {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        const auto clock = [this] { return now; };
        const QString platform = service.url("/api/platform").toString();
        scoutInfo = std::make_unique<ScoutInfoRepository>(
            &stores.users, &stores.settingsStore,
            std::make_unique<ScoutInfoAPIDataProvider>(test::quickApiClient(),
                                                       service.url("/api/analytics").toString(), platform,
                                                       service.url("/api/reports/").toString()),
            std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(),
                                                     service.url("/minicrm").toString(), clock),
            clock);
        visitors = std::make_unique<ClientsOnSiteRepository>(
            &stores.users, std::make_unique<ClientsOnSiteDataProvider>(test::quickApiClient(), platform),
            clock);
        events = std::make_unique<EventsRepository>(
            &stores.users, std::make_unique<DesktopEventsDataProvider>(service.wsUrl("/ws/notify").toString(),
                                                                       service.wsUrl("/ws/chat").toString()));
        test::await(events->connect());
        QElapsedTimer waited;
        waited.start();
        while (service.sockets().empty() && waited.elapsed() < 10000)
            QTest::qWait(20);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
    }
    ~Rig() {
        window.reset();  // the pages close their controllers first
        events->destroy();
    }
    ScoutInfoRepositories repositories() {
        return {scoutInfo.get(), stores.settingsRepository.get(), &telephony, stores.userRepository.get(),
                events.get()};
    }
    // A page pushed over an empty root.
    template <typename Page>
    Page* show(Page* page, const QString& name = "page") {
        if (navigator->history().isEmpty()) navigator->push("/core", new QWidget());
        navigator->push(name, page);
        QCoreApplication::processEvents();
        return page;
    }
    std::size_t count(const QString& method) const { return service.requests(method).size(); }
    std::size_t miniCrmLookups() const { return service.requests({}, "/minicrm/contacts").size(); }
    int demoEvent(const char* name) const {
        return service
            .control("POST", "/control/events", Json{{"channel", "notify"}, {"id", "1001"}, {"demo", name}})
            .json()
            .value("delivered", -1);
    }
    int push(const Json& message) const { return service.pushEvent("notify", "1001", message); }
    SnackBar* alert() const { return SnackBarHost::of(window.get())->current(); }
    void shoot(const QString& name) { ::test::shootWindow(window.get(), name); }
};

// The states a controller publishes, by type name.
template <typename Bloc>
struct StateLog {
    QStringList kinds;
    explicit StateLog(Bloc& bloc) {
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc,
                         [this, &bloc] { kinds << currentStateTypeName(bloc.state()); });
    }
};

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QStringList texts(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (QPushButton* b : buttons)
        out << b->text();
    return out;
}

const ScoutInfoCRMLoadedState* loadedCard(ScoutInfoCRMView* view) {
    return view && view->bloc() ? std::get_if<ScoutInfoCRMLoadedState>(&view->bloc()->state()) : nullptr;
}

const ScoutInfoQVDLoadedState* loadedSite(ScoutInfoQVDView* view) {
    return std::get_if<ScoutInfoQVDLoadedState>(&view->bloc()->state());
}

// The service's next visitor list: one visitor with these texts.
Json oneVisitor(const QString& fio, const QString& userfield, const QString& page) {
    return Json{{"method", "getRealtimeUsers"},
                {"result",
                 {{"v-1",
                   {{"fio", fio.toStdString()},
                    {"userfield", userfield.toStdString()},
                    {"current_page", page.toStdString()},
                    {"client_id", "GA-x"},
                    {"session_duration", 5},
                    {"pages", "1"},
                    {"calldate", "1765800000"}}}}}};
}

Json crmPush(const QString& caller, Json card) {
    card["caller"] = caller.toStdString();
    return Json{{"eventid", "crmData"}, {"text", std::move(card)}};
}

}  // namespace

class ScoutInfoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::await(appVersion().ensureInitialized()); }
    void cleanup() { UriHelper::setOpener({}); }

    // What a server, push or browser link becomes: opened as http(s) with
    // a host (a bare address as https), anything else text only.
    void linkRule_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        // clang-format off
        QTest::newRow("https") << "https://shop.example/prices?a=1" << "https://shop.example/prices?a=1";
        QTest::newRow("http with port") << "http://127.0.0.1:18080/pages/crm/deal/9" << "http://127.0.0.1:18080/pages/crm/deal/9";
        QTest::newRow("upper-case scheme") << "HTTPS://shop.example/" << "HTTPS://shop.example/";
        QTest::newRow("address without scheme") << "shop.sales.softdesk.local/cart" << "https://shop.sales.softdesk.local/cart";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("mailto is no web page") << "mailto:a@b.example" << "";
        QTest::newRow("custom scheme") << "tel:+380441234567" << "";
        QTest::newRow("no host") << "https:///prices" << "";
        QTest::newRow("scheme-relative") << "//evil.example/x" << "";
        QTest::newRow("blank inside") << "https://shop example/" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void linkRule() {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QCOMPARE(UriHelper::webUrl(link), opened);
        QStringList launched;
        UriHelper::setOpener([&](const QUrl& url) {
            launched << url.toString();
            return true;
        });
        QWidget host;
        host.resize(300, 100);
        QWidget* shown = scoutLink("label", link, Qt::black, 14, &host);
        host.show();
        if (opened.isEmpty()) {
            // Text only: nothing reacts to a click.
            QCOMPARE(shown->objectName(), QString("scoutLinkText"));
            QVERIFY(!qobject_cast<HyperlinkButton*>(shown));
            QTest::mouseClick(shown, Qt::LeftButton);
            QVERIFY(launched.isEmpty());
        } else {
            auto* button = qobject_cast<HyperlinkButton*>(shown);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            QCOMPARE(launched.size(), 1);
            QCOMPARE(QUrl(launched[0]), QUrl(opened));
        }
    }

    // An address cannot add headers or recipients to a mail link.
    void mailAddressIsEncoded() {
        QCOMPARE(UriHelper::mailToUrl("olena@acme.example"), QString("mailto:olena@acme.example"));
        QCOMPARE(UriHelper::mailToUrl("a@b.example?cc=x@y.example&body=hi"),
                 QString("mailto:a@b.example%3Fcc%3Dx@y.example%26body%3Dhi"));
        QStringList launched;
        UriHelper::setOpener([&](const QUrl& url) {
            launched << url.toString(QUrl::FullyEncoded);
            return true;
        });
        UriHelper::mailTo(nullptr, "a@b.example?cc=x@y.example");
        QCOMPARE(launched, QStringList{"mailto:a@b.example%3Fcc%3Dx@y.example"});
    }

    // The request, the rows in the server's order with their texts and
    // links, one row open at a time.
    void visitorsList() { visitorsScenario(); }

    // A visitor without digits: neutral avatar, a call button that is
    // disabled; a visited page that is no web address is text only.
    // The rows line up whatever the length of their names and pages: the
    // pictures, texts and call buttons of every row start at one x.
    void visitorRowsAlign_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("400") << QSize(400, 710);
        QTest::newRow("600") << QSize(600, 800);
    }
    void visitorRowsAlign() {
        QFETCH(QSize, size);
        Rig r;
        r.window->resize(size);
        auto* view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        // A resize builds the list again: wait for the one of this width.
        QTRY_VERIFY(view->list() && view->list()->width() > size.width() - 40);
        QCoreApplication::processEvents();
        const QList<ClientsOnSiteRow*>& rows = view->list()->rows();
        QCOMPARE(rows.size(), 3);
        QWidget* content = view->list()->widget();
        const auto x = [content](QWidget* w) { return w->mapTo(content, QPoint(0, 0)).x(); };
        for (ClientsOnSiteRow* row : rows) {
            QCOMPARE(x(row->avatar()), x(rows[0]->avatar()));
            QCOMPARE(x(row->title()), x(rows[0]->title()));
            QCOMPARE(x(row->duration()), x(rows[0]->duration()));
            QCOMPARE(x(row->callButton()), x(rows[0]->callButton()));
            // The text starts right after the picture, the call button at the row's end.
            QVERIFY(x(row->title()) - (x(row->avatar()) + row->avatar()->width()) <= 24);
            QVERIFY(row->width() - (x(row->callButton()) - x(row) + row->callButton()->width()) <= 24);
        }
    }

    void visitorWithoutDigits() {
        Rig r;
        QVERIFY(r.service.failNext(oneVisitor("Anonymous", "hidden", "javascript:alert(1)")));
        auto* view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        QTRY_VERIFY(view->list());
        ClientsOnSiteRow* row = view->list()->rows().at(0);
        QCOMPARE(row->avatar()->assetPath(), QString("assets/images/user/user_.svg"));
        QVERIFY(row->avatar()->isValidPicture());
        QVERIFY(row->callButton()->isDisabled());
        QCOMPARE(row->page()->objectName(), QString("scoutLinkText"));
        QCOMPARE(qobject_cast<QLabel*>(row->page())->text(), QString("javascript:alert(1)"));
    }

    // A visitor's name and page as the list's controller holds them (as
    // sent: the name may become a client's, the page is the link opened)
    // and as the list shows them: bounded, without bidi controls. A link
    // longer than the list shows opens whole.
    void visitorTextsAreShownSafely_data() { test::addOutsideTextRows(); }
    void visitorTextsAreShownSafely() {
        QFETCH(QString, outside);
        QFETCH(QString, shownName);
        const QString page = "shop.example/" + outside;
        QStringList launched;
        UriHelper::setOpener([&](const QUrl& url) {
            launched << url.toString(QUrl::FullyEncoded);
            return true;
        });
        Rig r;
        QVERIFY(r.service.failNext(oneVisitor(outside, "+380 44 123 45 67", page)));
        auto* view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        QTRY_VERIFY(view->list());
        const auto* loaded = std::get_if<ClientsOnSiteLoadedState>(&view->bloc()->state());
        QVERIFY(loaded && loaded->clients.size() == 1);
        const ClientOnSite& visitor = loaded->clients.front();
        QCOMPARE(visitor.name, outside);
        QCOMPARE(visitor.currentPage, page);
        ClientsOnSiteRow* row = view->list()->rows().at(0);
        QCOMPARE(row->title()->text(), shownName);
        auto* link = qobject_cast<HyperlinkButton*>(row->page());
        const QString linkText = link ? link->fullText() : qobject_cast<QLabel*>(row->page())->text();
        QVERIFY(!OutsideText::hasBidiControls(linkText));
        QVERIFY(linkText.size() <= OutsideText::kMaxLinkLength);
        if (!link) return;
        QVERIFY(!OutsideText::hasBidiControls(link->toolTip()));
        QVERIFY(link->toolTip().size() <= OutsideText::kMaxLinkLength);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(launched.size(), 1);
        QCOMPARE(QUrl(launched[0]), QUrl(UriHelper::webUrl(page)));
    }

    void visitorsEmptyAndError() { visitorsErrorScenario(); }

    // The site data's request; "No scout info" for an unknown visitor
    // (32404, no alert), another failure (one alert) and an empty id (no
    // request); a "live" push for the shown visitor reloads silently with
    // "NOW", another visitor's push changes nothing.
    void sitePanel() { sitePanelScenario(); }

    void sitePanelNoScoutInfo_data() {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<int>("rpcErrorCode");  // 0: none armed
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("alert");
        QTest::newRow("unknown visitor (32404)") << "GA-unknown" << 0 << 1 << false;
        QTest::newRow("32404 from the server") << kOlena << 32404 << 1 << false;
        QTest::newRow("other error") << kOlena << -32404 << 1 << true;
        QTest::newRow("empty client id") << "" << 0 << 0 << false;
    }
    void sitePanelNoScoutInfo() {
        QFETCH(QString, clientId);
        QFETCH(int, rpcErrorCode);
        QFETCH(int, requests);
        QFETCH(bool, alert);
        Rig r;
        if (rpcErrorCode)
            QVERIFY(r.service.failNext(
                {{"method", "getQvdScoutData"},
                 {"rpcError", {{"code", rpcErrorCode}, {"message", "Analytics are down"}}}}));
        auto* view = r.show(new ScoutInfoQVDView(r.scoutInfo.get(), r.stores.settingsRepository.get(),
                                                 r.events.get(), clientId));
        // A failure is an error with a retry, not "No scout info".
        const QString shown = alert ? "scoutError" : "scoutNoData";
        QTRY_VERIFY(view->content() && view->content()->objectName() == shown);
        if (alert) {
            QTRY_VERIFY(r.alert());
            QCOMPARE(r.alert()->spec().message, QString("Analytics are down"));
            // The message was shown: the panel's state says so, and a
            // rebuild (a resize) shows no second alert.
            QTRY_VERIFY(std::get_if<ScoutInfoQVDErrorState>(&view->bloc()->state()) &&
                        !std::get<ScoutInfoQVDErrorState>(view->bloc()->state()).showError);
            QPointer<SnackBar> first = r.alert();
            r.window->resize(600, 800);
            QTest::qWait(50);
            QCOMPARE(r.alert(), first.data());
            auto* error = qobject_cast<ErrorPage*>(view->content());
            QVERIFY(error);
            error->reloadButton()->click();
            QTRY_VERIFY(std::holds_alternative<ScoutInfoQVDLoadedState>(view->bloc()->state()));
            QTRY_VERIFY(view->content() && view->content()->objectName() == "scoutLoaded");
            requests += 1;
        } else {
            QTest::qWait(100);
            QVERIFY(!r.alert());
        }
        QCOMPARE(int(r.count("getQvdScoutData")), requests);
    }

    // Which sections show follows the three Scout switches.
    void sitePanelSections_data() {
        QTest::addColumn<bool>("general");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("all");
        QTest::newRow("all on") << true << true << true;
        QTest::newRow("general only") << true << false << false;
        QTest::newRow("top pages and sessions") << false << true << true;
        QTest::newRow("all off") << false << false << false;
    }
    void sitePanelSections() {
        QFETCH(bool, general);
        QFETCH(bool, top);
        QFETCH(bool, all);
        Settings settings = Settings::defaultState();
        settings.scoutSettings.enabledGeneralInfo = general;
        settings.scoutSettings.enabledTopPagesForPeriod = top;
        settings.scoutSettings.enabledAllSessionsForPeriod = all;
        Rig r(false, settings);
        auto* view = r.show(new ScoutInfoQVDView(r.scoutInfo.get(), r.stores.settingsRepository.get(),
                                                 r.events.get(), kOlena));
        QTRY_VERIFY(view->content() && view->content()->objectName() == "scoutLoaded");
        QWidget* c = view->content();
        QCOMPARE(c->findChild<QWidget*>("scoutCurrentPage") != nullptr, general);
        QCOMPARE(c->findChild<QWidget*>("scoutCallsLine") != nullptr, general);
        QCOMPARE(c->findChild<QWidget*>("scoutTopPages") != nullptr, top);
        QCOMPARE(c->findChild<QWidget*>("scoutAllSessions") != nullptr, all);
        if (general) QCOMPARE(c->findChild<QLabel*>("scoutCallsLine")->text(), QString("1 calls for 7 days"));
    }

    // The lookup's parameters: the server's CRM for a user with an
    // integration (by number, or by the ids alone), else the mini CRM.
    void crmLookup_data() {
        QTest::addColumn<bool>("integration");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("leadId");
        QTest::addColumn<QString>("params");        // the server lookup's, "" for none
        QTest::addColumn<QString>("miniCrmQuery");  // "" for none
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("integration, by number") << true << "+380 (44) 123-45-67" << ""
            << R"({"projectId":"1001","callerId":"380441234567","leadId":"","contactId":""})" << "" << "Olena Kovalenko";
        QTest::newRow("integration, by lead id") << true << "380990000000" << "L-77"
            << R"({"projectId":"1001","callerId":null,"leadId":"L-77","contactId":""})" << "" << "Olena Kovalenko";
        QTest::newRow("mini CRM") << false << "380441234567" << ""
            << "" << "search=380441234567&itemsPerPage=1&page=1" << "Olena Kovalenko";
        // clang-format on
    }
    void crmLookup() {
        QFETCH(bool, integration);
        QFETCH(QString, number);
        QFETCH(QString, leadId);
        QFETCH(QString, params);
        QFETCH(QString, miniCrmQuery);
        QFETCH(QString, title);
        Rig r(integration);
        auto* view =
            r.show(new ScoutInfoCRMView(r.repositories(), number, std::nullopt,
                                        leadId.isEmpty() ? std::nullopt : std::optional<QString>(leadId)));
        QTRY_VERIFY(loadedCard(view) && view->title());
        QCOMPARE(view->title()->text(), title);
        const Json server = r.service.requests("getCallerDataFromCRM");
        QCOMPARE(server.size(), std::size_t(params.isEmpty() ? 0 : 1));
        if (!params.isEmpty()) QCOMPARE(QString::fromStdString(paramsOf(server.at(0)).dump()), params);
        const Json mini = r.service.requests({}, "/minicrm/contacts");
        QCOMPARE(mini.size(), std::size_t(miniCrmQuery.isEmpty() ? 0 : 1));
        if (!miniCrmQuery.isEmpty())
            QCOMPARE(QString::fromStdString(mini.at(0).value("query", std::string())), miniCrmQuery);
        // What was found reaches the telephony data (the call screen's name).
        QCOMPARE(r.telephony.getTelephonyData(number).name.simplified(), title);
        QCOMPARE(r.telephony.getTelephonyData(number).organizations, std::optional<QString>("Acme"));
    }

    // Buttons for the non-empty web links, in the order Lead, Deal, Contact;
    // a link that is no web address is text only.
    void crmButtons() {
        Rig r(true);
        QStringList launched;
        UriHelper::setOpener([&](const QUrl& url) {
            launched << url.toString();
            return true;
        });
        auto* view = r.show(new ScoutInfoCRMView(r.repositories(), kOlenaNumber));
        QTRY_VERIFY(loadedCard(view));
        QCOMPARE(texts(view->linkButtons()), (QStringList{"Lead", "Deal", "Contact"}));
        QCOMPARE(view->organizations()->text(), QString("Acme"));
        QCOMPARE(view->numberLine()->text(), TransformerHelper::prettyDirectionTransformer(kOlenaNumber));
        click(view->linkButtons().at(1));
        QCOMPARE(launched, QStringList{"http://127.0.0.1:18080/pages/crm/deal/9"});

        // A pushed card with one empty and one unsafe link (the card has an id: it replaces).
        QCOMPARE(r.push(crmPush(kOlenaNumber, Json{{"id", 55},
                                                   {"firstName", "Olena"},
                                                   {"lead", ""},
                                                   {"deal", "javascript:alert(1)"},
                                                   {"contact", "https://crm.example/contact/55"}})),
                 1);
        QTRY_VERIFY(loadedCard(view) && loadedCard(view)->crmCallData.deal == "javascript:alert(1)");
        QTRY_COMPARE(texts(view->linkButtons()), QStringList{"Contact"});
        auto* text = view->content()->findChild<QLabel*>("scoutCrmLinkText");
        QVERIFY(text);
        QCOMPARE(text->text(), QString("Deal: javascript:alert(1)"));
        QCOMPARE(text->textFormat(), Qt::PlainText);

        // A card without links shows no buttons.
        QCOMPARE(r.push(crmPush(kOlenaNumber, Json{{"id", 55}, {"firstName", "Olena"}})), 1);
        QTRY_VERIFY(loadedCard(view) && loadedCard(view)->crmCallData.contact.isEmpty());
        QTRY_VERIFY(view->linkButtons().isEmpty());
        QVERIFY(!view->content()->findChild<QLabel*>("scoutCrmLinkText"));
    }

    // A push for the shown number merges into a card without id; another
    // number's push is ignored; an unreadable push is logged and the card
    // stays.
    void crmPushes() {
        Rig r(false);
        const QString nobody = "380990000000";
        auto* view = r.show(new ScoutInfoCRMView(r.repositories(), nobody));
        QTRY_VERIFY(loadedCard(view));
        QVERIFY(!loadedCard(view)->crmCallData.id);
        QVERIFY(view->linkButtons().isEmpty());
        // Nobody found: the number as title, no number line.
        QCOMPARE(view->title()->text(), TransformerHelper::prettyDirectionTransformer(nobody));
        QVERIFY(!view->numberLine());
        StateLog states(*view->bloc());
        test::LogCapture logs;

        // Another number, and the same number written otherwise: ignored.
        QCOMPARE(r.push(crmPush("380441234567", Json{{"firstName", "Other"}})), 1);
        QCOMPARE(r.push(crmPush("+" + nobody, Json{{"firstName", "Plus"}})), 1);
        // Unreadable ("id" is no integer).
        QCOMPARE(r.push(crmPush(nobody, Json{{"id", "fifty"}, {"firstName", "Broken"}})), 1);
        QTRY_COMPARE(logs.linesMatching("[E] ScoutInfoCRMBloc:_processDataFromWebhook").size(), qsizetype(1));
        // The merge: names and links from the push, the flags too.
        QCOMPARE(r.push(crmPush(nobody, Json{{"firstName", "Taras"},
                                             {"lastName", "Melnyk"},
                                             {"lead", "https://crm.example/lead/5"},
                                             {"integrationIsActive", true},
                                             {"crmDataIsPresent", true}})),
                 1);
        QTRY_VERIFY(loadedCard(view) && loadedCard(view)->fromWebhook);
        // Only the matching pushes came through: the broken one left the state alone.
        QCOMPARE(states.kinds, QStringList{"ScoutInfoCRMLoadedState"});
        const CRMCallData& merged = loadedCard(view)->crmCallData;
        QCOMPARE(merged.getClientName(), std::optional<QString>("Taras Melnyk"));
        QVERIFY(!merged.id);
        QVERIFY(merged.crmDataIsPresent && merged.integrationIsActive);
        QTRY_COMPARE(view->title()->text(), QString("Taras Melnyk"));
        QCOMPARE(texts(view->linkButtons()), QStringList{"Lead"});
        // Pushed data is not looked up again, nor stored in the telephony data.
        QCOMPARE(r.miniCrmLookups(), std::size_t(1));
        QVERIFY(!r.telephony.getTelephonyData(nobody).name.contains("Taras"));
    }

    // The CRM's client name as the card holds it and its title shows it.
    void crmNameIsShownSafely_data() { test::addOutsideTextRows(); }
    void crmNameIsShownSafely() {
        QFETCH(QString, outside);
        QFETCH(QString, shownName);
        Rig r(false);
        const QString nobody = "380990000000";
        auto* view = r.show(new ScoutInfoCRMView(r.repositories(), nobody));
        QTRY_VERIFY(loadedCard(view));
        QCOMPARE(r.push(crmPush(nobody, Json{{"firstName", outside.toStdString()}})), 1);
        QTRY_VERIFY(loadedCard(view) && loadedCard(view)->fromWebhook);
        QCOMPARE(loadedCard(view)->crmCallData.getClientName(), std::optional<QString>(shownName));
        QTRY_COMPARE(view->title()->text(), shownName);
    }

    // "contactsSyncedMiniCrm": a silent lookup again for a user without a
    // CRM integration; nothing for one with it.
    void crmContactsSynced_data() {
        QTest::addColumn<bool>("integration");
        QTest::newRow("mini CRM") << false;
        QTest::newRow("CRM integration") << true;
    }
    void crmContactsSynced() {
        QFETCH(bool, integration);
        Rig r(integration);
        auto* view = r.show(new ScoutInfoCRMView(r.repositories(), kOlenaNumber));
        QTRY_VERIFY(loadedCard(view));
        const std::size_t before = r.miniCrmLookups() + r.count("getCallerDataFromCRM");
        StateLog states(*view->bloc());
        test::LogCapture logs;
        QCOMPARE(r.demoEvent("contactsSyncedMiniCrm"), 1);
        QTRY_VERIFY(!logs.matching("ScoutInfoCRMBloc:onContactsSyncedMiniCrm").isEmpty());
        if (integration) {
            QTest::qWait(100);
            QCOMPARE(r.miniCrmLookups() + r.count("getCallerDataFromCRM"), before);
        } else {
            QTRY_COMPARE(r.miniCrmLookups(), before + 1);
            QTRY_VERIFY(!logs.matching("ScoutInfoCRMBloc:_requestScoutInfoCRMEvent").isEmpty());
            QTest::qWait(50);
            QVERIFY(!states.kinds.contains("ScoutInfoCRMLoadingState"));
        }
        QVERIFY(loadedCard(view));
    }

    // A number of 5 characters or fewer: the number and "Retry", which looks
    // nothing up; an empty number shows nothing and makes no controller.
    void crmShortAndEmptyNumbers() {
        Rig r(true);
        auto* view = r.show(new ScoutInfoCRMView(r.repositories(), "12345"));
        QTRY_VERIFY(view->retryButton());
        QVERIFY(std::holds_alternative<ScoutInfoCRMEmptyState>(view->bloc()->state()));
        click(view->retryButton());
        QTRY_VERIFY(view->retryButton());
        QCOMPARE(r.count("getCallerDataFromCRM"), std::size_t(0));
        auto* none = r.show(new ScoutInfoCRMView(r.repositories(), ""));
        QVERIFY(!none->bloc());
        QVERIFY(!none->content());
    }

    // The page from the tile routes: both panels with a number, the site
    // panel alone without; leaving it removes the panels' listeners.
    void scoutInfoPage() {
        Rig r(true);
        r.navigator->push("/core", new QWidget());
        tile_routes::openScoutInfo(r.navigator, ScoutInfoArgs{kOlena, kOlenaNumber});
        QCOMPARE(r.navigator->currentRouteName(), QString("ScoutInfoView"));
        auto* page = qobject_cast<ScoutInfoView*>(r.navigator->currentPage());
        QVERIFY(page && page->crmView() && page->qvdView());
        r.navigator->pop();
        tile_routes::openScoutInfo(r.navigator, ScoutInfoArgs{kOlena, ""});
        page = qobject_cast<ScoutInfoView*>(r.navigator->currentPage());
        QVERIFY(page && !page->crmView() && page->qvdView());
        r.navigator->pop();

        // Over the shell's repositories: both panels listen while shown.
        const qsizetype listeners = r.events->listenerCount();
        page =
            r.show(new ScoutInfoView(r.repositories(), ScoutInfoArgs{kOlena, kOlenaNumber}), "ScoutInfoView");
        QCOMPARE(r.events->listenerCount(), listeners + 2);
        QTRY_VERIFY(loadedCard(page->crmView()) && loadedSite(page->qvdView()));
        r.navigator->pop();
        QTRY_COMPARE(r.events->listenerCount(), listeners);
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        visitorsScenario(true);
        visitorsErrorScenario(true);
        sitePanelScenario(true);
        Rig r(true);
        r.navigator->push("/core", new QWidget());
        tile_routes::openScoutInfo(r.navigator, ScoutInfoArgs{"", "12345"});
        auto* page = qobject_cast<ScoutInfoView*>(r.navigator->currentPage());
        QTRY_VERIFY(page->crmView()->retryButton());
        r.shoot("scout_info_retry_no_scout_info");
    }

private:
    void visitorsScenario(bool shots = false) {
        Rig r;
        auto* view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        QTRY_VERIFY(view->list());
        const Json sent = r.service.requests("getRealtimeUsers");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(paramsOf(sent.at(0)).dump()), QString(R"({"projectId":1001})"));
        ClientsOnSiteList* list = view->list();
        QCOMPARE(list->rows().size(), 3);
        QCOMPARE(list->rows()[0]->title()->text(), QString("Olena Kovalenko"));
        QCOMPARE(list->rows()[1]->title()->text(), QString("Sofia Bondar"));
        // No name: the formatted number.
        QCOMPARE(list->rows()[2]->title()->text(),
                 TransformerHelper::prettyDirectionTransformer("+380 93 000 11 22"));
        QCOMPARE(list->rows()[0]->avatar()->assetPath(), QString("assets/images/user/user_7.svg"));
        auto* page = qobject_cast<HyperlinkButton*>(list->rows()[1]->page());
        QVERIFY(page);
        QCOMPARE(page->url(), QString("https://shop.sales.softdesk.local/cart"));
        QCOMPARE(list->rows()[1]->duration()->text(), TransformerHelper::prettyDurationTransformer(62));
        QVERIFY(!list->rows()[0]->callButton()->isDisabled());

        // One row open at a time; closing the open one leaves none.
        QVERIFY(!list->expandedIndex());
        list->rows()[0]->toggle();
        QVERIFY(list->rows()[0]->isExpanded() && list->rows()[0]->menu()->isVisible());
        if (shots) {
            r.shoot("clients_on_site_expanded");
            // A resize builds the list again with the open row kept.
            list = view->list();
            QVERIFY(list);
            QCOMPARE(list->expandedIndex(), std::optional<int>(0));
        }
        list->rows()[2]->toggle();
        QVERIFY(!list->rows()[0]->isExpanded());
        QVERIFY(!list->rows()[0]->menu()->isVisible());
        QVERIFY(list->rows()[2]->isExpanded());
        QCOMPARE(list->expandedIndex(), std::optional<int>(2));
        // The tray of a linked visitor edits its client.
        QCOMPARE(list->rows()[0]->menu()->variant(), MenuTile::Variant::withContactId);
        QCOMPARE(list->rows()[2]->menu()->variant(), MenuTile::Variant::withoutContactId);
        list->rows()[2]->toggle();
        QVERIFY(!list->expandedIndex());
        QVERIFY(!list->rows()[2]->isExpanded());
        if (shots) r.shoot("clients_on_site_list");
    }

    void visitorsErrorScenario(bool shots = false) {
        Rig r;
        // An empty answer: "Everyone is resting.".
        QVERIFY(r.service.failNext({{"method", "getRealtimeUsers"}, {"result", Json::array()}}));
        auto* view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        QTRY_VERIFY(qobject_cast<EmptyPage*>(view->content()));
        QCOMPARE(qobject_cast<EmptyPage*>(view->content())->text()->text(), QString("Everyone is resting."));
        QVERIFY(!view->list());
        if (shots) r.shoot("clients_on_site_empty");
        r.navigator->pop();

        // A failure with nothing cached: the error page and one alert.
        test::await(r.visitors->dispose());
        QVERIFY(r.service.failNext({{"method", "getRealtimeUsers"},
                                    {"rpcError", {{"code", -32603}, {"message", "Visitors are unavailable"}}},
                                    {"times", 2}}));
        view = r.show(new ClientsOnSiteView(r.visitors.get(), r.stores.userRepository.get(), nullptr));
        QTRY_VERIFY(qobject_cast<ErrorPage*>(view->content()));
        QTRY_VERIFY(r.alert());
        QCOMPARE(r.alert()->spec().message, QString("Visitors are unavailable"));
        QPointer<SnackBar> first = r.alert();
        // A rebuild of the same failure (a resize) shows no second alert.
        r.window->resize(600, 800);
        QTest::qWait(50);
        QVERIFY(qobject_cast<ErrorPage*>(view->content()));
        QCOMPARE(r.alert(), first.data());
        if (shots) r.shoot("clients_on_site_error");
        // Reload: through the loading view to the error page and a new alert.
        StateLog states(*view->bloc());
        click(qobject_cast<ErrorPage*>(view->content())->reloadButton());
        QTRY_COMPARE(states.kinds, (QStringList{"ClientsOnSiteLoadingState", "ClientsOnSiteErrorState"}));
        QTRY_VERIFY(r.alert() && r.alert() != first.data());
        // Reload once more: the service answers again.
        click(qobject_cast<ErrorPage*>(view->content())->reloadButton());
        QTRY_VERIFY(view->list());
        QCOMPARE(r.count("getRealtimeUsers"), std::size_t(4));
    }

    void sitePanelScenario(bool shots = false) {
        Rig r;
        auto* page = new ScoutInfoView(r.repositories(), ScoutInfoArgs{kOlena, ""});
        r.show(page, "ScoutInfoView");
        ScoutInfoQVDView* view = page->qvdView();
        QTRY_VERIFY(loadedSite(view));
        const Json sent = r.service.requests("getQvdScoutData");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(paramsOf(sent.at(0)).dump()),
                 QString(R"({"projectId":"1001","clientId":"GA1.2.5501.1","periodInDays":"7",)"
                         R"("allSessionsLimit":"10","allSessionsOffset":0})"));
        QCOMPARE(header(sent.at(0), "apikey"), QString("demo-key-1001"));
        QVERIFY(!loadedSite(view)->isLive);
        QWidget* card = view->content()->findChild<QWidget*>("scoutCurrentPage");
        QVERIFY(card && !card->property("live").toBool());
        QVERIFY(!view->content()->findChild<QLabel*>("scoutLiveBadge"));
        auto* pageLink = card->findChild<HyperlinkButton*>("scoutLink");
        QVERIFY(pageLink);
        QCOMPARE(pageLink->url(), QString("https://shop.sales.softdesk.local/prices"));
        if (shots) r.shoot("scout_info_sessions");

        StateLog states(*view->bloc());
        // Another visitor's push: nothing.
        QCOMPARE(r.push(Json{{"eventid", "live"}, {"text", {{"data", {{"clientId", "GA1.2.5504.1"}}}}}}), 1);
        // The shown visitor's: one silent reload, marked live.
        QCOMPARE(r.demoEvent("live"), 1);
        QTRY_VERIFY(loadedSite(view) && loadedSite(view)->isLive);
        QCOMPARE(r.count("getQvdScoutData"), std::size_t(2));
        QCOMPARE(states.kinds, QStringList{"ScoutInfoQVDLoadedState"});
        QVERIFY(loadedSite(view)->liveTimestamp > 0);
        QTRY_VERIFY(view->content()->findChild<QLabel*>("scoutLiveBadge"));
        QCOMPARE(view->content()->findChild<QLabel*>("scoutLiveBadge")->text(), QString("NOW"));
        QVERIFY(view->content()->findChild<QWidget*>("scoutCurrentPage")->property("live").toBool());
        if (shots) r.shoot("scout_info_sessions_live");
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ScoutInfoTest)
#include "scout_info_test.moc"
