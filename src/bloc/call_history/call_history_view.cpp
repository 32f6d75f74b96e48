/*
 * Shows the call history and keeps it in step with its controller. The outer view owns the
 * controller, creates the page on it and then requests the first load. The page rebuilds its whole
 * content on each state change and after a resize, choosing between a loading page, an error page
 * and two tabs of lists. The selected tab lives in the page and the open rows are carried over by
 * hand, so both survive a rebuild. On destruction the outer view hands the controller to a task
 * that closes it.
 */
#include "bloc/call_history/call_history_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/call_history/components/calls_list_widget.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// The macro only marks the text for translation; the lookup happens where the text is shown, so
// these constants stay in the source language.
const char* const kMyCallsTab = QT_TRANSLATE_NOOP("softdesk", "My calls");
const char* const kMissedCallsTab = QT_TRANSLATE_NOOP("softdesk", "Missed calls");
const char* const kMyCallsEmpty =
    QT_TRANSLATE_NOOP("softdesk", "This call list is empty. Make or receive first call.");
const char* const kMissedCallsEmpty = QT_TRANSLATE_NOOP(
    "softdesk", "There is no missed calls that require your attention. You’re working great.");

// The server's results, shown translated in a row's tooltip.
[[maybe_unused]] const char* const kDispositions[] = {
    QT_TRANSLATE_NOOP("softdesk", "ANSWERED"), QT_TRANSLATE_NOOP("softdesk", "NO ANSWER"),
    QT_TRANSLATE_NOOP("softdesk", "BUSY"),     QT_TRANSLATE_NOOP("softdesk", "FAILED"),
    QT_TRANSLATE_NOOP("softdesk", "PROPER"),   QT_TRANSLATE_NOOP("softdesk", "REPEATED"),
};

// Takes ownership by value: the coroutine frame holds the controller across the await and frees it
// when the task ends.
QCoro::Task<> closeAndRelease(std::unique_ptr<CallHistoryBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

template <typename Call>
std::vector<CallsListEntry> entriesOf(const std::vector<Call>& calls) {
    // Read once, so all rows of a list are dated against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<CallsListEntry> entries;
    entries.reserve(calls.size());
    for (const Call& call : calls)
        entries.push_back(CallsListEntry::of(call, now));
    return entries;
}

}  // namespace

CallHistoryViewWidget::CallHistoryViewWidget(CallHistoryBloc* bloc, VoIPBloc* voip, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _voip(voip) {
    setObjectName(QStringLiteral("CallHistoryViewWidget"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#CallHistoryViewWidget { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(_bloc, &BlocBase::stateChanged, this, [this] { build(); });
    // Sizes follow the window: the page is built again after a resize.
    followDisplay(this, [this] { build(); });
}

// Cuts the controller's signals before the base class takes the page apart, so no state change can
// start a rebuild on a half-destroyed page.
CallHistoryViewWidget::~CallHistoryViewWidget() {
    if (_bloc) _bloc->disconnect(this);
}

// Replaces the content in a fixed order: remember the open rows, retire the old page, build the
// new one for the state, then restore the rows.
void CallHistoryViewWidget::build() {
    if (!_bloc) return;
    // A copy, so the references used below stay valid whatever happens to the controller's own
    // state during the rebuild.
    const CallHistoryState state = _bloc->state();
    const std::optional<CallHistoryState> previous = _previousState;
    _previousState = state;
    // The open row of each list stays open in the rebuilt lists.
    std::optional<int> expanded[2];
    // Must run before the tabs pointer is cleared, since list() finds the old lists through it. A
    // tab showing an empty page has no list and leaves its entry unset.
    for (int i = 0; i < 2; ++i) {
        if (CallsListWidget* old = list(i)) expanded[i] = old->expandedIndex();
    }
    // Later: the old page may be the sender of this rebuild (the reload button).
    if (_content) {
        // Hidden and taken out of the layout at once, because deleteLater leaves the old page
        // alive until control returns to the event loop.
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    // The guarded pointers would clear themselves only when the old page is really deleted; until
    // then they would still lead to its widgets.
    _tabs = nullptr;
    _tabButtons[0] = _tabButtons[1] = nullptr;
    if (const auto* loaded = std::get_if<CallHistoryLoadedState>(&state)) {
        _content = buildLoaded(*loaded);
        for (int i = 0; i < 2; ++i) {
            // A row is remembered by position, not by call: if row 2 was open, row 2 of the new
            // list is opened even when a new call has shifted the entries.
            if (CallsListWidget* rebuilt = list(i)) rebuilt->setExpandedIndex(expanded[i]);
        }
    } else if (const auto* error = std::get_if<CallHistoryErrorState>(&state)) {
        // The reload callback holds a guarded pointer, as the button can outlive the controller.
        QPointer<CallHistoryBloc> bloc = _bloc;
        _content = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [bloc] {
            if (bloc && !bloc->isClosed()) bloc->add(CallHistoryLoadEvent{});
        });
        // One alert for a run of failures without a loading page between them.
        if (!previous || !(*previous == state)) {
            // An error kept through a resize equals the previous state and gives no second alert,
            // while error, loading, error gives two. The text is copied because the alert runs
            // after this state is gone.
            const QString text = error->error;
            QPointer<CallHistoryViewWidget> self(this);
            // Runs from the event loop, after the new error page has been put in place.
            QTimer::singleShot(0, this, [self, text] {
                if (self) SnackBarAlert::show(self, text);
            });
        }
    } else {
        _content = new LoadingView();
    }
    layout()->addWidget(_content);
    _content->show();
}

// Builds the tab bar and the stacked lists in the same index order, 0 for my calls and 1 for
// missed calls, which tab selection and list() rely on.
QWidget* CallHistoryViewWidget::buildLoaded(const CallHistoryLoadedState& state) {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("CallHistoryLoaded"));
    auto* layout = new QVBoxLayout(page);
    // A share of the display width, which is why a resize needs a rebuild.
    const int pad = qRound(styles::displayWidth() * styles::multiplier8px);
    layout->setContentsMargins(pad, pad, pad, 0);
    layout->setSpacing(pad);

    auto* tabBar = new QHBoxLayout();
    tabBar->setSpacing(pad);
    const char* const keys[2] = {kMyCallsTab, kMissedCallsTab};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(trKey(QString::fromUtf8(keys[i])), page);
        button->setObjectName(i == 0 ? QStringLiteral("myCallsTab") : QStringLiteral("missedCallsTab"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabBar->addWidget(button, 1);
        _tabButtons[i] = button;
    }
    layout->addLayout(tabBar);

    auto* tabs = new QStackedWidget(page);
    // The empty pages on the page's own white.
    tabs->setObjectName(QStringLiteral("CallHistoryTabs"));
    tabs->setStyleSheet(
        QStringLiteral("#CallHistoryTabs EmptyPage, #CallHistoryTabs EmptyPage * "
                       "{ background: white; border: none; }"));
    // The empty pages on the page's own white.
    const auto emptyPage = [](const char* key) {
        auto* empty = new EmptyPage(QString::fromUtf8(key));
        empty->setStyleSheet(QStringLiteral("background: white; border: none;"));
        return empty;
    };
    // Each tab is decided separately: one may show its empty page while the other shows a list.
    // Either way one widget is added, so the indexes stay 0 and 1.
    if (state.myCallsList.empty()) {
        tabs->addWidget(emptyPage(kMyCallsEmpty));
    } else {
        tabs->addWidget(
            new CallsListWidget(CallsListType::my, entriesOf(state.myCallsList), _voip, _bloc, state.user));
    }
    if (state.missedCallsList.empty()) {
        tabs->addWidget(emptyPage(kMissedCallsEmpty));
    } else {
        tabs->addWidget(new CallsListWidget(CallsListType::missed, entriesOf(state.missedCallsList), _voip,
                                            _bloc, state.user));
    }
    layout->addWidget(tabs, 1);
    _tabs = tabs;
    // A new stack starts at its first page; this brings back the tab chosen before the rebuild.
    _tabs->setCurrentIndex(_selectedTab);
    styleTabs();
    return page;
}

// Any index other than 1 selects my calls. Without loaded tabs the choice is just remembered, and
// the next loaded page applies it.
void CallHistoryViewWidget::selectTab(int index) {
    _selectedTab = index == 1 ? 1 : 0;
    if (_tabs) _tabs->setCurrentIndex(_selectedTab);
    styleTabs();
}

void CallHistoryViewWidget::styleTabs() {
    const double px = styles::getFontSizeMedium();
    for (int i = 0; i < 2; ++i) {
        // The buttons are missing while the loading or error page is shown.
        if (!_tabButtons[i]) continue;
        const bool selected = i == _selectedTab;
        // Everything scales with the font size: at 14 pixels the corner radius is 14, the vertical
        // padding 7 and the horizontal padding 14.
        _tabButtons[i]->setFont(styles::font(QStringLiteral("Roboto"), px, 500));
        _tabButtons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                           "padding: %4px %5px; }")
                .arg(selected ? styles::css(styles::kGreen) : QStringLiteral("transparent"),
                     selected ? QStringLiteral("white") : styles::css(styles::kText))
                .arg(qRound(px))
                .arg(qRound(px / 2))
                .arg(qRound(px)));
    }
}

QPushButton* CallHistoryViewWidget::tabButton(int index) const {
    return index == 0 || index == 1 ? _tabButtons[index].data() : nullptr;
}

CallsListWidget* CallHistoryViewWidget::list(int index) const {
    if (!_tabs || index < 0 || index >= _tabs->count()) return nullptr;
    // The cast gives null for an empty page, so callers need no separate check for a tab without
    // calls.
    return qobject_cast<CallsListWidget*>(_tabs->widget(index));
}

CallHistoryView::CallHistoryView(CallHistoryRepository* callHistoryRepository, UserRepository* userRepository,
                                 VoIPBloc* voip, QWidget* parent)
    : QWidget(parent), _bloc(std::make_unique<CallHistoryBloc>(callHistoryRepository, userRepository, voip)) {
    setObjectName(QStringLiteral("CallHistoryView"));
    log.d("CallHistoryView:constructor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _page = new CallHistoryViewWidget(_bloc.get(), voip, this);
    layout->addWidget(_page);
    // Requested after the page has connected, so the page hears the loading state and what
    // follows.
    _bloc->add(CallHistoryLoadEvent{});
}

CallHistoryView::~CallHistoryView() {
    // The page is a child widget and outlives this destructor's body, so it is cut off first and
    // does not rebuild for states published during the close.
    _bloc->disconnect(_page);
    // Closing is asynchronous and cannot be awaited in a destructor, so the task takes the
    // controller over and the member is left null.
    startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("CallHistoryView:dispose"));
}

}  // namespace softdesk
