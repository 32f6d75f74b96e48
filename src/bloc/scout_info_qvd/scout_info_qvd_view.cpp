/*
 * Shows one visitor's site data by rebuilding the whole panel from the bloc's state, keeping no
 * widget from one pass to the next. build() is run by the bloc's stateChanged, by followDisplay
 * and by a new visitor id: it picks the content for the state, swaps it in, then sends the bloc
 * the request which that state calls for, if any. The state that follows comes back through
 * stateChanged and runs build() again, which is how an empty panel turns into a loading and then a
 * loaded one. buildLoaded() joins the sections made by the helper functions above it, whose
 * parentless widgets are adopted by the layouts they are added to.
 */
#include "bloc/scout_info_qvd/scout_info_qvd_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/scout_info/scout_link_widget.h"
#include "bloc/scout_info_qvd/scout_info_qvd_bloc.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace softdesk {

namespace {

// QT_TRANSLATE_NOOP marks the text for lupdate and leaves it unchanged, so these constants hold
// keys; trKey() is applied where a widget is built.
const char* const kNoScoutInfo = QT_TRANSLATE_NOOP("softdesk", "No scout info");
const char* const kNoPeriodData = QT_TRANSLATE_NOOP("softdesk", "No data found for selected period");
// Nothing reads this array. It lets lupdate find the keys that the functions below pass as plain
// literals, so a new literal key needs an entry here unless it is marked elsewhere.
[[maybe_unused]] const char* const kSitePanelTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "calls"),
    QT_TRANSLATE_NOOP("softdesk", "for"),
    QT_TRANSLATE_NOOP("softdesk", "days"),
    QT_TRANSLATE_NOOP("softdesk", "Now"),
    QT_TRANSLATE_NOOP("softdesk", "Last page not available"),
    QT_TRANSLATE_NOOP("softdesk", "Top 5 visited pages"),
    QT_TRANSLATE_NOOP("softdesk", "All sessions"),
    QT_TRANSLATE_NOOP("softdesk", "from"),
    QT_TRANSLATE_NOOP("softdesk", "to:"),
    QT_TRANSLATE_NOOP("softdesk", "Visits"),
    QT_TRANSLATE_NOOP("softdesk", "Term"),
    QT_TRANSLATE_NOOP("softdesk", "Referrer"),
    QT_TRANSLATE_NOOP("softdesk", "Campaign"),
    QT_TRANSLATE_NOOP("softdesk", "Source"),
    QT_TRANSLATE_NOOP("softdesk", "Medium"),
};
// Limit given to StrHelper::ellipsis for the titles in the current page card and the event rows;
// topPages() passes its titles uncut.
constexpr int kTitleLength = 40;
// fromRgba reads the number as AARRGGBB, so the leading FF is full opacity: 0xFF59B75C is red 89,
// green 183, blue 92.
const QColor kLiveCard = QColor::fromRgba(0xFF59B75C);
const QColor kLastPageMissing = QColor::fromRgba(0xFFE8F5E9);
const QColor kPaleBox = QColor::fromRgba(0xFFF5F5F5);

// A destructor cannot wait for an asynchronous close, so the view hands its bloc over to this
// coroutine. The by-value parameter lives in the coroutine frame until the close has finished and
// is destroyed with it; a reference or raw pointer would dangle once the view is gone.
QCoro::Task<> closeAndRelease(std::unique_ptr<ScoutInfoQVDBloc> bloc) {
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

QLabel* label(const QString& text, double px, const QColor& color, int weight = 400,
              QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    // Cities and call parties come from the data, and QLabel's default format detects rich text by
    // itself; PlainText shows any tags in them as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(styles::font(QStringLiteral("Roboto"), px, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

QWidget* box(const QString& objectName, const QString& css, QWidget* parent = nullptr) {
    auto* w = new QFrame(parent);
    w->setObjectName(objectName);
    w->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the css on this frame; a declaration without a selector would reach
    // the child widgets too. The object name is therefore part of the styling and has to be set to
    // the same text.
    w->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(objectName, css));
    return w;
}

QWidget* heading(const char* key) {
    auto* h = label(trKey(key), styles::getFontSizeLarge(), styles::kText, 600);
    h->setContentsMargins(0, 8, 0, 4);
    return h;
}

QWidget* paleBox(const QString& objectName) {
    QWidget* pale =
        box(objectName, QStringLiteral("background: %1; border-radius: 8px;").arg(styles::css(kPaleBox)));
    auto* layout = new QVBoxLayout(pale);
    layout->addWidget(label(trKey(kNoPeriodData), styles::getFontSizeMedium(), styles::kGrey), 0,
                      Qt::AlignCenter);
    return pale;
}

QWidget* line(QWidget* parent = nullptr) {
    auto* l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    return l;
}

// Country flag and city; the browser, system and device pictures.
QWidget* visitorLine(const QString& countryIso, const QString& city, const QString& browser,
                     const QString& operatingSystem, const QString& device) {
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("scoutVisitorLine"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(AppIcons::flag(countryIso), 0, Qt::AlignVCenter);
    // The city takes the spare width (stretch 1), which pushes the three pictures to the right
    // edge.
    layout->addWidget(label(city, styles::getFontSizeMedium(), styles::kText), 1);
    const double h = styles::getFontSizeLarge();
    SvgPicture* b = AppIcons::browser(browser, h);
    setPlainToolTip(b, AppIcons::browserName(browser));
    SvgPicture* o = AppIcons::os(operatingSystem, h);
    setPlainToolTip(o, AppIcons::systemName(operatingSystem));
    SvgPicture* d = AppIcons::device(device, h);
    // The device name is a translation key; the browser and system names above are shown just as
    // AppIcons returns them.
    setPlainToolTip(d, trKey(AppIcons::deviceName(device)));
    layout->addWidget(b);
    layout->addWidget(o);
    layout->addWidget(d);
    return row;
}

// Only the scheme is put in front, so the path has to carry the host name itself; a bare "/cart"
// would give a link without a host.
QString pageAddress(const QString& path) { return QStringLiteral("https://") + path; }

// The current page is the first pageview of the first session, so the data has to list the newest
// session and event first. Other events are passed over: with call, pageview A, pageview B the
// card shows A. Later sessions are not searched when the first one has no pageview.
QWidget* currentPageCard(const ScoutInfo& info, bool isLive) {
    std::optional<SessionData> page;
    if (!info.allSessions.empty()) {
        for (const SessionData& event : info.allSessions.front().sessionData) {
            if (event.type == QLatin1String("pageview")) {
                page = event;
                break;
            }
        }
    }
    // This card is the same whether the visitor is live or not, and it leaves before the "live"
    // property is set.
    if (!page) {
        QWidget* card =
            box(QStringLiteral("scoutCurrentPage"),
                QStringLiteral("background: %1; border-radius: 8px;").arg(styles::css(kLastPageMissing)));
        auto* layout = new QVBoxLayout(card);
        layout->addWidget(
            label(trKey("Last page not available"), styles::getFontSizeMedium(), styles::kText));
        return card;
    }
    const QColor text = isLive ? Qt::white : QColor(Qt::black);
    QWidget* card = box(
        QStringLiteral("scoutCurrentPage"),
        isLive ? QStringLiteral("background: %1; border-radius: 8px;").arg(styles::css(kLiveCard))
               : QStringLiteral("background: white; border: 1px solid rgba(0,0,0,40); border-radius: 8px;"));
    // The look was already chosen through the css above; the property only records the mode on the
    // widget.
    card->setProperty("live", isLive);
    auto* layout = new QVBoxLayout(card);
    auto* first = new QHBoxLayout();
    first->addWidget(scoutLink(StrHelper::ellipsis(kTitleLength, page->title), pageAddress(page->path), text,
                               styles::getFontSizeMedium()),
                     0);
    // The eye at the card's right edge.
    first->addStretch(1);
    auto* eye = new QLabel();
    eye->setPixmap(kitIcon(QStringLiteral("visibility"), text, 18).pixmap(18, 18));
    first->addWidget(eye);
    layout->addLayout(first);
    auto* second = new QHBoxLayout();
    if (isLive) {
        QLabel* badge = label(trKey("Now").toUpper(), styles::getFontSizeSmall(), Qt::white, 600);
        badge->setObjectName(QStringLiteral("scoutLiveBadge"));
        badge->setAttribute(Qt::WA_StyledBackground, true);
        badge->setStyleSheet(
            QStringLiteral("#scoutLiveBadge { background: %1; border-radius: 4px; padding: 1px 6px; }")
                .arg(styles::css(styles::kRed)));
        second->addWidget(badge, 0, Qt::AlignLeft);
    } else {
        // The event's date is in seconds since the epoch, hence the division of the millisecond
        // clock by 1000. With the clock at 1700000090500 and a date of 1700000000 the difference
        // is 90.5, which llround turns into 91 seconds. The age is worked out once and stays as it
        // is until the next build.
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QLabel* age = label(
            TransformerHelper::durationToApproximatelyWordTransformer(std::llround(now - double(page->date))),
            styles::getFontSizeSmall(), text);
        age->setObjectName(QStringLiteral("scoutPageAge"));
        second->addWidget(age, 0, Qt::AlignLeft);
    }
    second->addStretch(1);
    second->addWidget(
        label(TransformerHelper::prettyDurationTransformer(page->time), styles::getFontSizeSmall(), text));
    layout->addLayout(second);
    return card;
}

// The number in the heading is not enforced here: a row is made for each entry of topPageviews, so
// the limit has to come from the data.
QWidget* topPages(const ScoutInfo& info) {
    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("scoutTopPages"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading("Top 5 visited pages"));
    if (info.topPageviews.empty()) {
        layout->addWidget(paleBox(QStringLiteral("scoutTopPagesEmpty")));
        return section;
    }
    bool firstRow = true;
    for (const PageView& page : info.topPageviews) {
        // The separator goes before each row but the first, so three pages get two lines and none
        // trails at the end.
        if (!firstRow) layout->addWidget(line());
        firstRow = false;
        auto* row = new QHBoxLayout();
        auto* left = new QVBoxLayout();
        left->addWidget(
            scoutLink(page.title, pageAddress(page.path), styles::kGreen, styles::getFontSizeMedium()));
        left->addWidget(label(TransformerHelper::prettyDateTransformer(page.lastIner),
                              styles::getFontSizeSmall(), styles::kGrey));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout();
        auto* views = new QHBoxLayout();
        auto* eye = new QLabel();
        eye->setPixmap(kitIcon(QStringLiteral("visibility"), styles::kGrey, 16).pixmap(16, 16));
        views->addWidget(eye);
        views->addWidget(label(QString::number(page.count), styles::getFontSizeSmall(), styles::kText));
        right->addLayout(views);
        right->addWidget(label(TransformerHelper::prettyDurationTransformer(page.time),
                               styles::getFontSizeSmall(), styles::kGrey),
                         0, Qt::AlignRight);
        row->addLayout(right);
        layout->addLayout(row);
    }
    return section;
}

// The names are passed as untranslated keys. The first value is whatever count the caller chooses:
// the sessions of the period for the panel, the number of events for a single visit.
TwoColumns* traffic(const QString& visits, const QString& term, const QString& referral,
                    const QString& campaign, const QString& source, const QString& medium) {
    return new TwoColumns({{QStringLiteral("Visits"), visits},
                           {QStringLiteral("Term"), term},
                           {QStringLiteral("Referrer"), referral}},
                          {{QStringLiteral("Campaign"), campaign},
                           {QStringLiteral("Source"), source},
                           {QStringLiteral("Medium"), medium}});
}

// The date and length line is made for any event; a call adds its parties and log button, a
// pageview its link, and another type adds nothing more.
QWidget* eventRow(const SessionData& event) {
    auto* row = new QWidget();
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* first = new QHBoxLayout();
    first->addWidget(
        label(TransformerHelper::prettyDateTransformer(event.date, QStringLiteral(" dd MMM yyyy  HH:mm:ss")),
              styles::getFontSizeSmall(), styles::kText),
        1);
    // The length is held in different fields: a pageview has it in time, while calls and other
    // events have it in duration.
    const bool pageView = event.type == QLatin1String("pageview");
    first->addWidget(
        label(TransformerHelper::prettyDurationTransformer(pageView ? event.time : event.duration),
              styles::getFontSizeSmall(), styles::kGrey));
    layout->addLayout(first);
    if (event.type == QLatin1String("call")) {
        auto* call = new QHBoxLayout();
        SvgPicture* status = AppIcons::callStatus(event.status, styles::getFontSizeLarge());
        setPlainToolTip(status, trKey(AppIcons::callStatusName(event.status)));
        call->addWidget(status);
        call->addWidget(label(trKey("from") + ": " + event.caller + " " + trKey("to:") + " " + event.callee,
                              styles::getFontSizeSmall(), styles::kText),
                        1);
        auto* open = new QPushButton();
        open->setObjectName(QStringLiteral("scoutCallLogButton"));
        open->setIcon(kitIcon(QStringLiteral("arrow_forward"), styles::kGreen, 18));
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        // A link that would not open gets no button.
        const QString link = UriHelper::webUrl(event.callLogLink);
        open->setVisible(!link.isEmpty());
        // The link is captured by value because the event belongs to the state copy in build(),
        // which is gone by the time of a click. Exceptions are caught and logged here, as they
        // must not pass from a slot into Qt's event loop.
        QObject::connect(open, &QPushButton::clicked, open, [open, link] {
            try {
                UriHelper::launch(open, link);
            } catch (...) {
                log.e("ScoutInfoQVDView:callLog", ErrorInfo::fromCurrentException());
            }
        });
        call->addWidget(open);
        layout->addLayout(call);
    } else if (pageView) {
        QWidget* title = scoutLink(StrHelper::ellipsis(kTitleLength, event.title), pageAddress(event.path),
                                   styles::kGreen, styles::getFontSizeSmall());
        layout->addWidget(title);
    }
    return row;
}

// One visit: its summary line; a click shows its traffic and events.
class SessionRow : public QFrame {
public:
    // The details of a visit are built together with its summary, so a click has nothing to load
    // and the session is not needed after the constructor.
    explicit SessionRow(const Session& session) {
        setObjectName(QStringLiteral("scoutSessionRow"));
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* summary = new QHBoxLayout();
        const SummarySession& s = session.summarySession;
        // The stretches 4, 5 and 3 share the spare width in twelfths, which keeps the columns of
        // separate rows roughly in line.
        summary->addWidget(label(TransformerHelper::prettyDateTransformer(s.dateOfSession),
                                 styles::getFontSizeSmall(), styles::kText),
                           4);
        auto* place = new QHBoxLayout();
        place->addWidget(AppIcons::flag(s.countryIso));
        place->addWidget(label(s.city, styles::getFontSizeSmall(), styles::kText), 1);
        summary->addLayout(place, 5);
        auto* pictures = new QHBoxLayout();
        const double h = styles::getFontSizeLarge();
        pictures->addWidget(AppIcons::browser(s.browser, h));
        pictures->addWidget(AppIcons::os(s.operatingSystem, h));
        pictures->addWidget(AppIcons::device(s.device, h));
        summary->addLayout(pictures, 3);
        layout->addLayout(summary);
        _details = new QWidget(this);
        _details->setObjectName(QStringLiteral("scoutSessionDetails"));
        auto* details = new QVBoxLayout(_details);
        details->setContentsMargins(0, 0, 0, 0);
        const UTMSession& u = session.utmSession;
        details->addWidget(traffic(QString::number(session.sessionData.size()), u.term, u.referral,
                                   u.campaign, u.source, u.medium));
        bool firstEvent = true;
        for (const SessionData& event : session.sessionData) {
            if (!firstEvent) details->addWidget(line());
            firstEvent = false;
            details->addWidget(eventRow(event));
        }
        // An explicit hide outlasts the show() of the parent, which would otherwise reveal the
        // details along with the row. Rows made by a later build start closed again.
        _details->setVisible(false);
        layout->addWidget(_details);
    }

protected:
    // Labels ignore mouse events and pass them up, so a click on the summary or on the opened
    // details toggles the row. The call button accepts its own clicks, and they do not get here.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) _details->setVisible(!_details->isVisible());
        QFrame::mouseReleaseEvent(event);
    }

private:
    QWidget* _details = nullptr;
};

QWidget* allSessions(const ScoutInfo& info) {
    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("scoutAllSessions"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading("All sessions"));
    if (info.allSessions.empty()) {
        layout->addWidget(paleBox(QStringLiteral("scoutAllSessionsEmpty")));
        return section;
    }
    for (const Session& session : info.allSessions)
        layout->addWidget(new SessionRow(session));
    return section;
}

}  // namespace

// The bloc belongs to this view alone and gets no clock, so its default applies. No data is asked
// for here; the first request goes out from build() once it meets the empty state with a visitor
// id.
ScoutInfoQVDView::ScoutInfoQVDView(ScoutInfoRepository* scoutInfoRepository,
                                   SettingsRepository* settingsRepository, EventsRepository* eventsRepository,
                                   QString clientId, QWidget* parent)
    : QWidget(parent),
      _bloc(std::make_unique<ScoutInfoQVDBloc>(scoutInfoRepository, settingsRepository, eventsRepository)),
      _clientId(std::move(clientId)) {
    setObjectName(QStringLiteral("ScoutInfoQVDView"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { build(); });
    followDisplay(this, [this] { build(); });
}

ScoutInfoQVDView::~ScoutInfoQVDView() {
    // Has to come before the close, so that a state emitted while closing cannot call build() on a
    // view under destruction.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("ScoutInfoQVDView:dispose"));
}

// Without the check an unchanged id would rebuild the panel for nothing. For a new id build()
// compares it with the loaded data and asks for a reload when they differ; during a load the
// comparison happens when the data arrives.
void ScoutInfoQVDView::setClientId(const QString& clientId) {
    if (clientId == _clientId) return;
    _clientId = clientId;
    build();
}

void ScoutInfoQVDView::build() {
    // The destructor moves the bloc away, and nothing can be built from then on.
    if (!_bloc) return;
    // Working on a copy keeps the pointers taken from it below valid for the whole pass, whatever
    // the bloc does with its own state.
    const ScoutInfoQVDState state = _bloc->state();
    const std::optional<ScoutInfoQVDState> previous = _previousState;
    _previousState = state;
    log.d("ScoutInfoQVDView:builder " + currentStateTypeName(state) + " clientId: " + _clientId);
    // The message is shown once per error: a rebuild in the same state finds previous equal to it
    // and skips this. The same message after a loading state in between counts as new and is shown
    // again.
    if (const auto* error = std::get_if<ScoutInfoQVDErrorState>(&state);
        error && error->showError && !(previous && *previous == state)) {
        const QString message = error->message;
        QPointer<ScoutInfoQVDView> self(this);
        // Waits for the event loop, so the message appears after this pass has put its content in
        // place. By then the view may be gone or the bloc closed, hence the checks. The event sent
        // back carries showError false, so the error state that follows raises no second message.
        QTimer::singleShot(0, this, [self, message] {
            if (!self || !self->_bloc || self->_bloc->isClosed()) return;
            SnackBarAlert::show(self, message);
            self->_bloc->add(ScoutInfoQVDShowErrorMessageEvent{message, false});
        });
    }
    // Null on the first build. The old content is hidden at once because deleteLater() frees it
    // only when control is back in the event loop, which also lets a build started from one of its
    // own handlers finish.
    if (_content) {
        _content->hide();
        _layout->removeWidget(_content);
        _content->deleteLater();
    }
    QWidget* next = nullptr;
    // Events go out once the new content is in place: their states rebuild
    // the panel at once.
    std::optional<std::variant<ScoutInfoQVDRequestEvent, ScoutInfoQVDSetEmptyStateEvent>> request;
    if (std::holds_alternative<ScoutInfoQVDLoadingState>(state)) {
        next = new LoadingView();
        next->setMinimumHeight(80);
    } else if (std::holds_alternative<ScoutInfoQVDEmptyState>(state) && !_clientId.isEmpty()) {
        request = ScoutInfoQVDRequestEvent{_clientId};
        next = new QWidget();
    } else if (const auto* loaded = std::get_if<ScoutInfoQVDLoadedState>(&state)) {
        // Data of another visitor is not displayed. With "a" loaded and the id now "b", a blank
        // widget stands in while "b" is requested; with an empty id the bloc is sent back to its
        // empty state instead.
        if (loaded->clientId == _clientId) {
            next = buildLoaded(*loaded);
        } else {
            if (_clientId.isEmpty())
                request = ScoutInfoQVDSetEmptyStateEvent{};
            else
                request = ScoutInfoQVDRequestEvent{_clientId};
            next = new QWidget();
        }
    } else {
        // Reached by the error state and by the empty state without a visitor id; neither sends a
        // request, so the panel rests here.
        next = new NoDataView(trKey(kNoScoutInfo));
        next->setObjectName(QStringLiteral("scoutNoData"));
    }
    _content = next;
    _layout->addWidget(_content);
    _content->show();
    // Has to stay the last statement, since add() may run build() again and replace _content. The
    // visit hands the bloc the concrete event type held in the variant.
    if (request) std::visit([this](auto event) { _bloc->add(std::move(event)); }, *request);
}

// Empty data wins over the settings: the no-data page appears whichever sections are enabled. The
// settings come from the state, so a changed switch shows with the next loaded state.
QWidget* ScoutInfoQVDView::buildLoaded(const ScoutInfoQVDLoadedState& state) {
    const ScoutInfo& info = state.scoutInfo;
    if (info.isEmptyData()) {
        auto* none = new NoDataView(trKey(kNoScoutInfo));
        none->setObjectName(QStringLiteral("scoutNoData"));
        return none;
    }
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("scoutLoaded"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const ScoutSettings& settings = state.scoutSettings;
    // This one switch covers the visitor line, the calls, the current page and the traffic; the
    // two lists below have their own.
    if (settings.enabledGeneralInfo) {
        layout->addWidget(
            visitorLine(info.countryIso, info.city, info.browser, info.operatingSystem, info.device));
        // Each word is translated separately and the order is fixed, giving for instance "3 calls
        // for 30 days".
        QLabel* calls = label(QString::number(info.forPeriodCalls) + " " + trKey("calls") + " " +
                                  trKey("for") + " " + settings.periodInDays + " " + trKey("days"),
                              styles::getFontSizeMedium(), styles::kText);
        calls->setObjectName(QStringLiteral("scoutCallsLine"));
        layout->addWidget(calls);
        layout->addWidget(currentPageCard(info, state.isLive));
        layout->addWidget(traffic(QString::number(info.sessionsForPeriod), info.term, info.referral,
                                  info.campaign, info.source, info.medium));
    }
    if (settings.enabledTopPagesForPeriod) layout->addWidget(topPages(info));
    if (settings.enabledAllSessionsForPeriod) layout->addWidget(allSessions(info));
    return page;
}

}  // namespace softdesk
