/*
 * Shows one number's CRM card and keeps it in step with a controller the view owns. ensureBloc()
 * makes the controller and sends the first request; a state change then runs build(), which
 * discards the old content and makes a new page for the current state. Data also flows back:
 * build() asks for another lookup when the loaded card belongs to another number, and reports an
 * error message as shown. _previousState lets it tell a new error from a repeated build.
 */
#include "bloc/scout_info_crm/scout_info_crm_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/scout_info_crm/scout_info_crm_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {

[[maybe_unused]] const char* const kCrmPanelTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Retry"),
    QT_TRANSLATE_NOOP("softdesk", "Lead"),
    QT_TRANSLATE_NOOP("softdesk", "Deal"),
    QT_TRANSLATE_NOOP("softdesk", "Contact"),
};
const QColor kSecondaryBackground = QColor::fromRgba(0xFFE8F5E9);

// The controller is a parameter of the coroutine and so lives in its frame until close() has
// finished, by which time the view may be gone.
QCoro::Task<> closeAndRelease(std::unique_ptr<ScoutInfoCRMBloc> bloc) {
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

// The label has no parent; the layout it is added to gives it one. Plain text keeps markup in CRM
// data from being rendered.
QLabel* selectable(const QString& text, double px, int weight, const QString& objectName) {
    auto* l = new QLabel(text);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setFont(styles::font(QStringLiteral("Roboto"), px, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, styles::kText);
    l->setPalette(palette);
    return l;
}

}  // namespace

ScoutInfoCRMView::ScoutInfoCRMView(ScoutInfoRepositories repositories, QString number,
                                   std::optional<QString> id, std::optional<QString> leadId,
                                   std::optional<QString> externalId, std::optional<CRMCallData> crmCallData,
                                   QWidget* parent)
    : QWidget(parent),
      _repositories(repositories),
      _number(std::move(number)),
      _id(std::move(id)),
      _leadId(std::move(leadId)),
      _externalId(std::move(externalId)),
      _crmCallData(std::move(crmCallData)) {
    setObjectName(QStringLiteral("ScoutInfoCRMView"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    ensureBloc();
    followDisplay(this, [this] { build(); });
}

ScoutInfoCRMView::~ScoutInfoCRMView() {
    if (!_bloc) return;
    // Disconnected first, so that a state emitted while closing cannot call build() on a view
    // being destroyed.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("ScoutInfoCRMView:dispose"));
}

void ScoutInfoCRMView::ensureBloc() {
    // An empty number never makes the controller: nothing is looked up.
    if (_bloc || _number.isEmpty()) return;
    _bloc = std::make_unique<ScoutInfoCRMBloc>(_number, _repositories.scoutInfo, _repositories.telephony,
                                               _repositories.user, _repositories.events);
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { build(); });
    _bloc->add(ScoutInfoCRMRequestEvent{_number, _id, _leadId, _externalId});
}

// Does nothing for the same number and card. With a controller in place build() redraws at once
// from its current state, and it is there that a changed number leads to a new request.
void ScoutInfoCRMView::setNumber(const QString& number, std::optional<CRMCallData> crmCallData) {
    if (number == _number && crmCallData == _crmCallData) return;
    _number = number;
    _crmCallData = std::move(crmCallData);
    if (!_bloc) {
        ensureBloc();
        if (_bloc) return;  // its first state builds the panel
    }
    build();
}

QLabel* ScoutInfoCRMView::title() const { return _title; }
QLabel* ScoutInfoCRMView::organizations() const { return _organizations; }
QLabel* ScoutInfoCRMView::numberLine() const { return _numberLine; }
QPushButton* ScoutInfoCRMView::retryButton() const { return _retry; }

QList<QPushButton*> ScoutInfoCRMView::linkButtons() const {
    if (!_content) return {};
    return _content->findChildren<QPushButton*>(QStringLiteral("scoutCrmLink"));
}

void ScoutInfoCRMView::build() {
    if (_content) {
        // deleteLater() leaves the old page alive until the event loop runs, so it is hidden and
        // taken out of the layout first, or it would show beside the new one.
        _content->hide();
        _layout->removeWidget(_content);
        _content->deleteLater();
    }
    _content = nullptr;
    // The QPointers would still point into the old page until it is deleted, so they are reset by
    // hand.
    _title = _organizations = _numberLine = nullptr;
    _retry = nullptr;
    if (_number.isEmpty() || !_bloc) return;
    const ScoutInfoCRMState state = _bloc->state();
    const std::optional<ScoutInfoCRMState> previous = _previousState;
    _previousState = state;
    log.d("ScoutInfoCRMView:builder " + currentStateTypeName(state) + " number: " + _number);
    // build() also runs without a state change, as from setNumber(), so an error equal to the
    // previous state is not announced again.
    if (const auto* error = std::get_if<ScoutInfoCRMErrorState>(&state);
        error && error->showError && !(previous && *previous == state)) {
        const QString message = error->message;
        QPointer<ScoutInfoCRMView> self(this);
        // Put off until build() has returned. The event sent back yields the same error with
        // showError false: the Retry page stays, and that build announces nothing.
        QTimer::singleShot(0, this, [self, message] {
            if (!self || !self->_bloc || self->_bloc->isClosed()) return;
            SnackBarAlert::show(self, message);
            self->_bloc->add(ScoutInfoCRMShowErrorMessageEvent{message, false});
        });
    }
    bool requestShown = false;
    if (std::holds_alternative<ScoutInfoCRMLoadingState>(state)) {
        _content = new LoadingView();
        _content->setMinimumHeight(80);
    } else if (const auto* loaded = std::get_if<ScoutInfoCRMLoadedState>(&state)) {
        // Example: the card of "100200" is loaded and setNumber() gave "100300": the old card is
        // drawn, then the new number requested. If the old lookup was still loading, its card
        // comes through here later and does the same.
        requestShown = loaded->number != _number;
        _content = buildLoaded(*loaded);
    } else {
        // Empty and error states share this page, so a number too short for a lookup also gets the
        // Retry button.
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("scoutCrmRetry"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(selectable(TransformerHelper::prettyDirectionTransformer(_number),
                                     styles::getFontSizeExtraLarge(), 500, QStringLiteral("scoutCrmNumber")));
        ScoutInfoCRMBloc* bloc = _bloc.get();
        const QString number = _number;
        _retry = new PrimaryButton(trKey("Retry"), [bloc, number] {
            if (!bloc->isClosed()) bloc->add(ScoutInfoCRMRequestEvent{number});
        });
        _retry->setObjectName(QStringLiteral("scoutCrmRetryButton"));
        layout->addWidget(_retry, 0, Qt::AlignHCenter);
        _content = page;
    }
    _layout->addWidget(_content);
    _content->show();
    // The parent rebuilt the panel for another number: look that one up.
    if (requestShown) _bloc->add(ScoutInfoCRMRequestEvent{_number});
}

QWidget* ScoutInfoCRMView::buildLoaded(const ScoutInfoCRMLoadedState& state) {
    // looked is the controller's card, shown the one drawn. They differ only when the call's own
    // card stands in, which needs such a card, no merged push, and a looked-up card with neither
    // an id nor crmDataIsPresent.
    const CRMCallData& looked = state.crmCallData;
    // A lookup that found nothing leaves the call's own card on screen.
    const bool callCard = !state.fromWebhook && _crmCallData && !looked.id && !looked.crmDataIsPresent;
    const CRMCallData shown = callCard ? *_crmCallData : looked;
    log.d("ScoutInfoCRMView:_buildLoadedState " + shown.getClientName().value_or(QString()));
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("scoutCrmLoaded"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);
    const QString prettyNumber = TransformerHelper::prettyDirectionTransformer(state.number);
    _title = selectable(shown.getClientName().value_or(prettyNumber), styles::getFontSizeExtraLarge(), 500,
                        QStringLiteral("scoutCrmTitle"));
    layout->addWidget(_title);
    const QString organizations = shown.getOrganizationsNames();
    if (!organizations.isEmpty()) {
        _organizations = selectable(organizations, styles::getFontSizeMedium(), 400,
                                    QStringLiteral("scoutCrmOrganizations"));
        layout->addWidget(_organizations);
    }
    if (looked.getClientName()) {
        _numberLine =
            selectable(prettyNumber, styles::getFontSizeMedium(), 400, QStringLiteral("scoutCrmNumber"));
        layout->addWidget(_numberLine);
    }
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    const std::pair<const char*, QString> links[] = {
        {"Lead", shown.lead}, {"Deal", shown.deal}, {"Contact", shown.contact}};
    for (const auto& [key, link] : links) {
        if (link.isEmpty()) continue;
        // webUrl() decides: a result gives a button, an empty one gives the link as text. With
        // only a lead set, the loop makes one item and skips the two empty links.
        const QString url = UriHelper::webUrl(link);
        if (url.isEmpty()) {
            // Not a web address: the text only, nothing to open.
            QLabel* text = selectable(trKey(key) + ": " + link, styles::getFontSizeSmall(), 400,
                                      QStringLiteral("scoutCrmLinkText"));
            buttons->addWidget(text);
            continue;
        }
        QPointer<QWidget> owner(page);
        auto* button = new CustomButton(
            trKey(key), styles::kGreen, kSecondaryBackground,
            [owner, url] {
                // Exceptions must not leave a handler called from Qt's event loop, so a failed
                // launch is only logged.
                try {
                    UriHelper::launch(owner, url);
                } catch (...) {
                    log.e("ScoutInfoCRMView:launch", ErrorInfo::fromCurrentException());
                }
            },
            90, 40, true, styles::getFontSizeMedium(), 500);
        button->setObjectName(QStringLiteral("scoutCrmLink"));
        button->setProperty("link", url);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // Adopting the row also makes page the parent of the buttons and texts in it.
    layout->addLayout(buttons);
    return page;
}

}  // namespace softdesk
