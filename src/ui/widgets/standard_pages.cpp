/*
 * Builds the stock pages and states: a titled frame with a back arrow, an error page that can
 * reload itself, empty and no-data states, a placeholder, a scroll wrapper and a two-column card
 * view. The error page carries the most state: showing it records which hosts are down, their
 * return shrinks that list, and the last one triggers the same reload as the button. Most of the
 * others do their work in the constructor. Fonts that depend on the display are set in callbacks
 * given to followDisplay.
 */
#include "ui/widgets/standard_pages.h"

#include "app/translations/app_translations.h"
#include "base/service_availability.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

// The macro only marks the literal for the translation tools. The value stays the untranslated
// key, fit to be passed as the textKey of an ErrorPage.
const char* const ErrorPage::kLoadErrorText = QT_TRANSLATE_NOOP(
    "softdesk", "An error occurred while retrieving data. Please reload your data using the button below.");

SimplePage::SimplePage(QWidget* body, const QString& titleKey, std::function<void()> returnButtonHandler,
                       QWidget* parent)
    : QWidget(parent),
      _body(body),
      _title(new TrLabel(titleKey)),
      _back(new QToolButton()),
      _returnButtonHandler(std::move(returnButtonHandler)) {
    setObjectName("SimplePage");
    setAttribute(Qt::WA_StyledBackground);
    // The label colour, black at 191/255 or about 75 percent, applies to labels inside a widget
    // named SimplePageBody. A body that brings its own object name keeps that name and so is not
    // matched by this rule.
    setStyleSheet("#SimplePage { background: white; } #SimplePageBody QLabel { color: rgba(0, 0, 0, 191); }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("SimplePageAppBar");
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 16, 0);
    row->setSpacing(12);
    _back->setObjectName("SimplePageBack");
    _back->setAutoRaise(true);
    _back->setIcon(kitIcon("arrow_back", styles::kText, 24));
    _back->setIconSize({24, 24});
    _back->setFixedSize(48, 48);
    _back->setCursor(Qt::PointingHandCursor);
    // The navigator is looked up at the click, not captured here, because the page may be placed
    // under one after construction. A handler takes precedence; with neither a handler nor a page
    // to pop, the click does nothing.
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_returnButtonHandler) {
            _returnButtonHandler();
        } else if (auto* nav = Navigator::of(this); nav && nav->canPop()) {
            nav->pop();
        }
    });
    _title->setFont(styles::font("Open Sans", 20));
    // A long title (in some languages) ends in an ellipsis beside the arrow.
    _title->setElided(true);
    _title->setStyleSheet(QString("color: %1;").arg(styles::css(styles::kText)));
    row->addWidget(_back);
    row->addWidget(_title, 1);
    column->addWidget(bar);
    // The body may be null; the stretch then keeps the bar at the top.
    if (_body) {
        _body->setObjectName(_body->objectName().isEmpty() ? "SimplePageBody" : _body->objectName());
        _body->setParent(this);
        _body->setFont(styles::font("Open Sans", 16));
        column->addWidget(_body, 1);
    } else {
        column->addStretch(1);
    }
    // Without a handler the arrow starts hidden, and showEvent decides once the page has its place
    // in the widget tree.
    _back->setVisible(bool(_returnButtonHandler));
}

void SimplePage::showEvent(QShowEvent* event) {
    // Asked again at each show, since whether there is a page to return to can change between two
    // shows. A page with a handler keeps the visibility set in the constructor.
    if (!_returnButtonHandler) {
        auto* nav = Navigator::of(this);
        _back->setVisible(nav && nav->canPop());
    }
    QWidget::showEvent(event);
}

namespace {
// The margins and spacing shared by the illustrated states. Centring comes from the stretches the
// callers add before and after their content.
QVBoxLayout* centredColumn(QWidget* owner) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    return column;
}
}  // namespace

// The button calls reload() rather than the handler itself, so a click and the automatic reload
// take the same path.
ErrorPage::ErrorPage(const QString& textKey, std::function<void()> onReload, QWidget* parent)
    : QWidget(parent),
      _onReload(std::move(onReload)),
      _text(new TrLabel(textKey)),
      _reload(new PrimaryButton(
          trKey("Reload"), [this] { reload(); }, 160, 48, true, 18, 400)) {
    setObjectName("ErrorPage");
    connect(&serviceAvailability(), &ServiceAvailability::hostReturned, this,
            [this](const QString& host) { onHostReturned(host); });
    auto* column = centredColumn(this);
    column->addStretch(1);
    column->addWidget(new SvgPicture(kErrorIllustration, 200 * 0.8, 200, PictureFit::contain), 0,
                      Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_text);
    column->addWidget(_reload, 0, Qt::AlignCenter);
    column->addStretch(1);
    followDisplay(this, [this] { _text->setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

// An empty handler is allowed and makes both the button and the automatic reload do nothing.
void ErrorPage::reload() {
    if (_onReload) _onReload();
}

// Replaces the earlier list. Entries that give no URL host are dropped, and two addresses with the
// same hostOf value leave one entry. An empty result means that any unavailable host counts. The
// list is read in showEvent, so a change affects what the page waits for from its next show on.
void ErrorPage::setHosts(const QStringList& hostsOrUrls) {
    _hosts.clear();
    for (const QString& h : hostsOrUrls) {
        const QUrl url(h);
        if (url.isValid() && !url.host().isEmpty() && !_hosts.contains(ServiceAvailability::hostOf(url)))
            _hosts << ServiceAvailability::hostOf(url);
    }
}

void ErrorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The hosts already came back while the page was covered. The flag is cleared first, so one
    // return gives one reload and a later show starts afresh.
    if (_due) {
        _due = false;
        reloadLater();
        return;
    }
    // What this page waits for: those of its hosts that do not answer as it
    // is shown.
    _waitingFor.clear();
    // A snapshot taken at the show: with hosts a and b of which b is down, the page waits for b
    // alone. A host that fails later is not added until the page is shown again.
    for (const QString& host : serviceAvailability().unavailableHosts())
        if (_hosts.isEmpty() || _hosts.contains(host)) _waitingFor << host;
}

void ErrorPage::reloadLater() {
    // Queued, since a reload may replace this page at once.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the page may have been hidden after the call was queued. With this
        // as the timer's context, a destroyed page gets no call.
        if (isVisible()) reload();
    });
}

void ErrorPage::onHostReturned(const QString& host) {
    // A host the page does not wait for fails removeOne and changes nothing. Waiting for a and b,
    // the return of a leaves b and stops here; the return of b empties the list and goes on to the
    // reload.
    if (!_waitingFor.removeOne(host) || !_waitingFor.isEmpty()) return;
    // Every host it waited for answers again: the page reloads by itself, as
    // its button would; at once when shown, else when shown again, unless
    // its own view put it away (hidden itself, not under a covered page).
    if (isVisible())
        reloadLater();
    else if (!isHidden())
        _due = true;
}

void ErrorPage::changeEvent(QEvent* event) {
    // The button holds translated text, not the key, so it has to be looked up again.
    if (event->type() == QEvent::LanguageChange) _reload->setText(trKey("Reload"));
    QWidget::changeEvent(event);
}

EmptyPage::EmptyPage(const QString& textKey, QWidget* parent)
    : QScrollArea(parent), _text(new TrLabel(textKey)) {
    setObjectName("EmptyPage");
    // The content is stretched to the viewport, which lets its two stretches centre the picture
    // and text; when the viewport is too low, the content keeps its minimum height and scrolls.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page behind shows through.
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget();
    content->setObjectName("EmptyPageContent");
    auto* column = centredColumn(content);
    column->addStretch(1);
    column->addWidget(new SvgPicture(kEmptyIllustration, 200 * 0.8, 200, PictureFit::contain), 0,
                      Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    column->addWidget(_text);
    column->addStretch(1);
    // Done after the layout is filled, as QScrollArea requires the layout to be set before the
    // widget is handed over. The scroll area then owns the content.
    setWidget(content);
    followDisplay(this, [this] { _text->setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

NoDataView::NoDataView(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName("NoDataView");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = centredColumn(this);
    column->addStretch(1);
    column->addWidget(new SvgPicture(kNoDataIllustration, 200 * 0.8, 200, PictureFit::contain), 0,
                      Qt::AlignCenter);
    auto* label = new QLabel(text);
    label->setObjectName("NoDataText");
    // The text comes from the caller, so it is shown literally and tags in it are not read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    followDisplay(this, [label] { label->setFont(styles::font("Roboto", styles::getFontSizeMedium())); });
}

ComingSoon::ComingSoon(QWidget* parent) : QWidget(parent) {
    setObjectName("ComingSoon");
    auto* column = centredColumn(this);
    column->addStretch(1);
    column->addWidget(new SvgPicture(kEmptyIllustration, 200 * 0.8, 200, PictureFit::contain), 0,
                      Qt::AlignCenter);
    auto* label = new TrLabel("coming_soon");
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    followDisplay(this, [label] { label->setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

// The scroll area takes ownership of the child and resizes it with the viewport. Keeping the bar
// always on means the width left for the child does not jump when its height changes.
ScrollBarWidget::ScrollBarWidget(QWidget* child, QWidget* parent) : QScrollArea(parent) {
    setObjectName("ScrollBarWidget");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    setWidget(child);
}

TwoColumns::TwoColumns(const Entries& left, const Entries& right, QWidget* parent) : QWidget(parent) {
    setObjectName("TwoColumns");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Makes one column of cards in the order of the entries; an empty list gives an empty holder,
    // which still takes its half of the width.
    auto column = [this](const Entries& entries) {
        auto* holder = new QWidget(this);
        auto* col = new QVBoxLayout(holder);
        col->setContentsMargins(0, 0, 0, 0);
        for (const auto& [label, value] : entries) {
            auto* card = new QWidget(holder);
            card->setObjectName("TwoColumnsCard");
            card->setAttribute(Qt::WA_StyledBackground);
            // The selector names the card, so the labels inside do not inherit the background. A
            // plain QWidget paints a style sheet background only with the attribute set above. The
            // colour is chosen by the label key, not its translation, and so does not vary with
            // the language.
            card->setStyleSheet(QString("#TwoColumnsCard { background: %1; border-radius: 8px; }")
                                    .arg(styles::css(styles::getScoutColor(label))));
            auto* inner = new QVBoxLayout(card);
            auto* l = new TrLabel(label, card);
            auto* v = new QLabel(value, card);
            // Values are shown literally, never as markup.
            v->setTextFormat(Qt::PlainText);
            v->setWordWrap(true);
            inner->addWidget(l);
            inner->addWidget(v);
            followDisplay(card, [l, v] {
                l->setFont(styles::font("Roboto", styles::getFontSizeSmall(), 400));
                v->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 600));
            });
            col->addWidget(card);
        }
        col->addStretch(1);
        return holder;
    };
    row->addWidget(column(left), 1, Qt::AlignTop);
    row->addWidget(column(right), 1, Qt::AlignTop);
}

}  // namespace softdesk
