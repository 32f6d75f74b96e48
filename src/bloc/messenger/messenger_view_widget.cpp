/*
 * Draws the messenger page and keeps it in step with the controller's state and the window size.
 * Either one leads to _build, which picks a page for the state and swaps it in through
 * _setContent; when the dialog list is already on screen, a loaded state updates it in place. A
 * row shows a channel picture, a name and a subtitle of up to two lines, and the static measuring
 * functions have to agree with what those widgets lay out. A tap on a row ends in openDialog,
 * which tells the controller first and then opens the chat page.
 */
#include "bloc/messenger/messenger_view_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_view.h"
#include "bloc/messenger/messenger_dialog_list_widget.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "env/env.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/list_separator.h"
#include "ui/elements/tr_label.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace softdesk {

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves the constant in its source form,
// so a translation still has to be looked up when the text is shown, as messengerViewLabel does.
const char* const kMessengerViewNewRequests = QT_TRANSLATE_NOOP("softdesk", "New requests");
const char* const kMessengerViewTakeDialog = QT_TRANSLATE_NOOP("softdesk", "Take a dialog");
const char* const kMessengerViewYou = QT_TRANSLATE_NOOP("softdesk", "You: ");
const char* const kMessengerViewEmpty = QT_TRANSLATE_NOOP("softdesk", "empty_messengers");
const char* const kMessengerViewNoManager =
    QT_TRANSLATE_NOOP("softdesk",
                      "To get started with Vexmoor Omnichannel Messenger — activate at least one integration "
                      "with the messenger in the Integrations section of Vexmoor: ");

// fromRgba reads the alpha from the top byte: FF makes the dot opaque, and B3261E is its red,
// green and blue.
const QColor kMessengerViewUnreadDot = QColor::fromRgba(0xFFB3261E);
constexpr int kMessengerViewPicture = 56;
constexpr int kMessengerViewDot = 10;
constexpr int kMessengerViewDotInset = 8;
// A row: its margins left and right, above and below, between the picture
// and the texts, and between the name and the last message.
constexpr int kMessengerViewRowPadding = 16;
constexpr int kMessengerViewRowMargin = 8;
constexpr int kMessengerViewRowSpacing = 16;
constexpr int kMessengerViewTextSpacing = 2;

QString messengerViewLabel(const char* key) { return trKey(QString::fromUtf8(key)); }

// Up to two lines of `text` at `width`, the second cut with an ellipsis
// when more follows. Line breaks in the text are kept.
QStringList messengerViewSubtitleLines(const QString& text, const QFont& font, int width) {
    // Without a width there is nothing to wrap, so the text comes back uncut as one entry. Empty
    // text also gives one entry, which is why an empty message still counts as one line high.
    if (width <= 0 || text.isEmpty()) return {text};
    QString laidOut = text;
    // QTextLayout breaks a line at the Unicode line separator, not at a newline. The swap is one
    // character for one, so positions in the layout match positions in the string.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    // A long word without blanks, such as a link, may break in the middle; with word wrapping
    // alone it would run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    int next = 0;
    layout.beginLayout();
    // At most two lines are laid out. Afterwards `lastStart` is where the last of them begins and
    // `next` is the first character not yet placed, so `next` short of the end means that text is
    // left over.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        lines << laidOut.mid(line.textStart(), line.textLength());
        next = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (lines.size() == 2 && next < laidOut.size()) {
        // Whatever does not fit goes into the second line's ellipsis.
        QString rest = laidOut.mid(lastStart);
        // The rest is drawn as a single line, so further breaks turn into blanks: for a, b and c
        // on three lines, a wide row shows "a" and then "b c".
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.back() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    }
    // A laid out line can end with the separator that broke it, which is no part of the text to
    // draw.
    for (QString& line : lines) {
        while (line.endsWith(QChar::LineSeparator))
            line.chop(1);
    }
    return lines;
}

}  // namespace

// ---- the subtitle

MessengerDialogSubtitle::MessengerDialogSubtitle(QString prefix, QString text, QWidget* parent)
    : QWidget(parent), _prefix(std::move(prefix)), _text(std::move(text)) {
    setObjectName(QStringLiteral("MessengerDialogSubtitle"));
    // The layout ignores the width hint, so a long message cannot widen the row. The height is
    // asked for through heightForWidth once the width is known.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MessengerDialogSubtitle::lineCount(int width) const {
    return lineCount(_prefix + _text, font(), QFontMetricsF(font()), width);
}

int MessengerDialogSubtitle::lineCount(const QString& text, const QFont& font, const QFontMetricsF& metrics,
                                       int width) {
    // Text with a line break takes the full layout below, because its width alone does not tell
    // its lines: "Hi" and "Bob" on two lines would fit side by side and still need two.
    if (width > 0 && !text.isEmpty() && !text.contains(QLatin1Char('\n'))) {
        // One line when it fits (trailing blanks hang past the edge), else
        // two, the second cut: what the layout gives, without laying it out.
        qsizetype end = text.size();
        // A message ending in three blanks is measured without them, and one made of blanks alone
        // is measured as empty and takes one line.
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        return metrics.horizontalAdvance(text.left(end)) <= width ? 1 : 2;
    }
    return int(messengerViewSubtitleLines(text, font, width).size());
}

QStringList MessengerDialogSubtitle::shownLines() const {
    return messengerViewSubtitleLines(_prefix + _text, font(), width());
}

// The result is one or two line spacings, never zero, since lineCount gives at least one line even
// for empty text.
int MessengerDialogSubtitle::heightForWidth(int width) const {
    return lineCount(width) * fontMetrics().lineSpacing();
}

// This is the size of the text unwrapped on a single line; the second line comes in through
// heightForWidth.
QSize MessengerDialogSubtitle::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_prefix + _text), fontMetrics().lineSpacing()};
}

// A minimum width of zero lets the row shrink below the length of its message, which then wraps or
// is cut.
QSize MessengerDialogSubtitle::minimumSizeHint() const { return {0, fontMetrics().lineSpacing()}; }

void MessengerDialogSubtitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = shownLines();
    // drawText places the baseline at y, so the first line starts one ascent down; starting at 0
    // would put it above the widget's top edge.
    int y = metrics.ascent();
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        int x = 0;
        // The prefix is coloured only when the first line holds it whole. In a row so narrow that
        // the prefix itself wraps or is cut, the line is drawn in the body colour.
        if (i == 0 && !_prefix.isEmpty() && line.startsWith(_prefix)) {
            painter.setPen(styles::kGreen);
            painter.drawText(x, y, _prefix);
            // The message goes on where the prefix ends, so the two pieces together stand as the
            // one line that was measured.
            x += metrics.horizontalAdvance(_prefix);
            line = line.mid(_prefix.size());
        }
        painter.setPen(styles::kBodyText);
        painter.drawText(x, y, line);
        y += metrics.lineSpacing();
    }
}

// ---- a row

QFont MessengerDialogRow::titleFont() {
    return styles::font(QStringLiteral("Open Sans"), styles::getFontSizeLarge());
}

QFont MessengerDialogRow::subtitleFont() {
    return styles::font(QStringLiteral("Open Sans"), styles::getFontSizeMedium());
}

QString MessengerDialogRow::youPrefix() { return messengerViewLabel(kMessengerViewYou); }

// This has to join the texts as MessengerDialogSubtitle does, prefix straight before message. A
// difference here would give rows that are measured but not made a height other than the one they
// take once made.
QString MessengerDialogRow::subtitleText(const MessengerDialog& dialog, const QString& you) {
    return dialog.direction == MessengerDialogChatMessageDirection::fromManager ? you + dialog.lastMessage
                                                                                : dialog.lastMessage;
}

// Takes off both side margins, the picture and the gap beside it: a row 360 wide leaves 360 - 32 -
// 56 - 16 = 256. It must follow the margins and spacing set in the constructor.
int MessengerDialogRow::textWidth(int width) {
    return width - 2 * kMessengerViewRowPadding - kMessengerViewPicture - kMessengerViewRowSpacing;
}

// The taller of picture and texts decides. With a title of 22 and a line spacing of 19, one line
// gives 22 + 2 + 19 = 43, so the picture's 56 wins and the row is 72; two lines give 62 and a row
// of 78.
int MessengerDialogRow::heightFor(int subtitleLines, int titleHeight, int lineSpacing) {
    const int text = titleHeight + kMessengerViewTextSpacing + subtitleLines * lineSpacing;
    return std::max(kMessengerViewPicture, text) + 2 * kMessengerViewRowMargin;
}

MessengerDialogRow::MessengerDialogRow(MessengerDialog dialog, QWidget* parent)
    : QWidget(parent), _dialog(std::move(dialog)) {
    setObjectName(QStringLiteral("MessengerDialogRow"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMessengerViewRowPadding, kMessengerViewRowMargin, kMessengerViewRowPadding,
                            kMessengerViewRowMargin);
    row->setSpacing(kMessengerViewRowSpacing);

    _picture = new QWidget(this);
    _picture->setFixedSize(kMessengerViewPicture, kMessengerViewPicture);
    // An SMS dialog has a fixed picture; any other dialog gets the one looked up by its
    // integration's name.
    SvgPicture* picture =
        AppIcons::messenger(_dialog.isSmsMessengerDialog() ? QStringLiteral("sms") : _dialog.integrationName);
    picture->setParent(_picture);
    picture->setGeometry(0, 0, kMessengerViewPicture, kMessengerViewPicture);
    // The dot is made after the picture because later children are stacked above earlier ones;
    // made first, it would lie under the picture. When the last message is not the client's,
    // `_dot` stays null.
    if (_dialog.direction == MessengerDialogChatMessageDirection::fromClient) {
        _dot = new QWidget(_picture);
        _dot->setObjectName(QStringLiteral("MessengerUnreadDot"));
        _dot->setAttribute(Qt::WA_StyledBackground, true);
        _dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(styles::css(kMessengerViewUnreadDot))
                                .arg(kMessengerViewDot / 2));
        // 56 - 8 - 10 = 38, so the dot covers 38 to 48 both ways and leaves the inset of 8 at the
        // right and bottom. Its corner radius of 5, half its size, makes it a circle.
        const int at = kMessengerViewPicture - kMessengerViewDotInset - kMessengerViewDot;
        _dot->setGeometry(at, at, kMessengerViewDot, kMessengerViewDot);
    }
    row->addWidget(_picture, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMessengerViewTextSpacing);
    _title = new ElidedLabel(_dialog.dialogName(), this);
    _title->setFont(titleFont());
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, styles::kText);
    _title->setPalette(titlePalette);
    _title->setFullText(_dialog.dialogName());
    const bool fromManager = _dialog.direction == MessengerDialogChatMessageDirection::fromManager;
    _subtitle = new MessengerDialogSubtitle(fromManager ? youPrefix() : QString(), _dialog.lastMessage, this);
    _subtitle->setFont(subtitleFont());
    // Equal stretches above and below keep the texts centred beside the picture when they are
    // shorter than it.
    column->addStretch(1);
    column->addWidget(_title);
    column->addWidget(_subtitle);
    column->addStretch(1);
    row->addLayout(column, 1);
    // 56 + 16 = 72, the same least height that heightFor gives, so a short row is measured and
    // laid out alike.
    setMinimumHeight(kMessengerViewPicture + 2 * kMessengerViewRowMargin);
}

QString MessengerDialogRow::pictureAsset() const {
    const auto* picture = _picture->findChild<SvgPicture*>();
    return picture ? picture->assetPath() : QString();
}

// Each left press starts with a fresh moved flag, so a move during an earlier press cannot count
// for this one.
void MessengerDialogRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _movedWhilePressed = false;
    }
    QWidget::mousePressEvent(event);
}

// The row moves under a still pointer when the list is updated or scrolled. The release may then
// lie outside the row, although the user did press this dialog.
void MessengerDialogRow::moveEvent(QMoveEvent* event) {
    if (_pressed) _movedWhilePressed = true;
    QWidget::moveEvent(event);
}

void MessengerDialogRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release of a press on this row opens its dialog: a row made
    // under the pointer by an update between press and release is not the
    // one the user pressed.
    const bool wasPressed = _pressed;
    // Without a move, the release has to lie inside the row, so dragging off it cancels the tap.
    // After a move the position says nothing, and the release counts wherever it lands.
    if (event->button() == Qt::LeftButton && wasPressed &&
        (_movedWhilePressed || rect().contains(event->position().toPoint())))
        emit tapped();
    _pressed = false;
    QWidget::mouseReleaseEvent(event);
    // Sent with `_pressed` already cleared, so isPressed() reads false for its listeners, while
    // listeners of `tapped` still see the row as pressed.
    if (wasPressed) emit released();
}

// ---- the page body

MessengerViewWidget::MessengerViewWidget(MessengerBloc* bloc, CoreBloc* core, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _core(core) {
    setObjectName(QStringLiteral("MessengerViewWidget"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute; the
    // queue bar, the unread dot and the content of the page with the links set it for the same
    // reason.
    setAttribute(Qt::WA_StyledBackground, true);
    // White behind every state, the scroll views included.
    setStyleSheet(
        QStringLiteral("#MessengerViewWidget, #MessengerViewWidget QScrollArea, #MessengerDialogList, "
                       "#MessengerNoTarnIdContent, #EmptyPageContent { background: white; border: none; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both sources may be null: without the controller _build returns at once, and without the
    // shell there is no window size to follow here.
    if (_bloc) connect(_bloc, &BlocBase::stateChanged, this, [this] { _build(); });
    if (_core) {
        // The size known at construction is the starting point, so the first change in the shell
        // that leaves the size alone does not cause a rebuild.
        _screenSize = _core->state().screenSize;
        connect(_core, &BlocBase::stateChanged, this, [this] { _onCoreState(); });
    }
    // Sizes follow the window: the page is laid out again after a resize.
    followDisplay(this, [this] { _build(); });
}

MessengerViewWidget::~MessengerViewWidget() {
    // The connections would otherwise last until the QObject base is destroyed, after this class's
    // members are gone, and a state change in between would run _build on them. Either pointer may
    // already be null if its object went first.
    if (_bloc) _bloc->disconnect(this);
    if (_core) _core->disconnect(this);
}

QList<MessengerDialogRow*> MessengerViewWidget::rows() const {
    return _list ? _list->rows() : QList<MessengerDialogRow*>();
}

QList<HyperlinkButton*> MessengerViewWidget::integrationLinks() const {
    // The links are found through the page's object name, which has to stay the one set in
    // _noTarnIdPage; any other page gives an empty list.
    if (!_content || _content->objectName() != QLatin1String("MessengerNoTarnIdPage")) return {};
    return _content->findChildren<HyperlinkButton*>();
}

void MessengerViewWidget::_onCoreState() {
    // Only the shell's window size matters here; its other changes do not
    // touch the list.
    const QSize size = _core->state().screenSize;
    if (_screenSize == size) return;
    _screenSize = size;
    _build();
}

void MessengerViewWidget::_setContent(QWidget* content) {
    // Later: the old page may be the sender of this rebuild (the reload button).
    if (_content) {
        // Deletion waits for the event loop, so the old page is hidden and taken out of the layout
        // now; otherwise it would share the space with the new one until then.
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    // These point into the old page, which stays alive until its deferred deletion, so they would
    // not become null by themselves yet. Left set, `_takeButton` would make _showLoaded update a
    // page that is on its way out.
    _queueLabel = nullptr;
    _takeButton = nullptr;
    _listSlot = nullptr;
    _empty = nullptr;
    _list = nullptr;
    _content = content;
    layout()->addWidget(_content);
    _content->show();
}

void MessengerViewWidget::_build() {
    if (!_bloc) return;
    const MessengerState state = _bloc->state();
    // The previous state is taken before it is overwritten, since the error branch compares the
    // two. A resize builds the same state again, and that is how it is told from a new error.
    const std::optional<MessengerState> previous = _previousState;
    _previousState = state;
    if (const auto* loaded = std::get_if<MessengerLoadedState>(&state)) {
        _showLoaded(*loaded);
    } else if (const auto* error = std::get_if<MessengerErrorState>(&state)) {
        QPointer<MessengerBloc> bloc = _bloc;
        // The button's callback holds a guarded pointer, not this widget: a press after the
        // controller has gone or closed does nothing.
        auto* page = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [bloc] {
            if (bloc && !bloc->isClosed()) bloc->add(MessengerLoadEvent{});
        });
        page->setHosts(_bloc->addresses());
        _setContent(page);
        // One alert per error entered; a resize lays the page out without one.
        if (!previous || !(*previous == state)) {
            // The text is copied because `error` points into a local state that is gone when the
            // timer fires. The alert then runs from the event loop, after this build has returned.
            const QString text = error->message;
            QPointer<MessengerViewWidget> self(this);
            QTimer::singleShot(0, this, [self, text] {
                if (self) SnackBarAlert::show(self, text);
            });
        }
    } else if (const auto* noTarnId = std::get_if<MessengerNoTarnIdState>(&state)) {
        _setContent(_noTarnIdPage(noTarnId->projectId));
    } else {
        // Whatever state is not handled above shows the loading view.
        _setContent(new LoadingView());
    }
}

void MessengerViewWidget::_showLoaded(const MessengerLoadedState& state) {
    // `_takeButton` also tells whether the dialog list page is the one on screen, because
    // _setContent clears it on each change of page. The page is therefore built on entering the
    // loaded state, while later lists and resizes go straight to the updates below.
    if (!_takeButton) {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("MessengerDialogsPage"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* header = new QWidget(page);
        header->setObjectName(QStringLiteral("MessengerQueueBar"));
        header->setAttribute(Qt::WA_StyledBackground, true);
        header->setStyleSheet(QStringLiteral("#MessengerQueueBar { background: white; }"));
        auto* bar = new QHBoxLayout(header);
        bar->setContentsMargins(16, 8, 16, 8);
        bar->setSpacing(8);
        auto* queue = new QLabel(header);
        queue->setObjectName(QStringLiteral("MessengerQueueSize"));
        queue->setTextFormat(Qt::PlainText);
        queue->setWordWrap(true);
        queue->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
        bar->addWidget(queue, 1);
        QPointer<MessengerBloc> bloc = _bloc;
        auto* take = new PrimaryDelayButton(messengerViewLabel(kMessengerViewTakeDialog), [bloc] {
            if (bloc && !bloc->isClosed()) bloc->add(MessengerGetFreeDialogEvent{});
        });
        take->setParent(header);
        bar->addWidget(take, 0, Qt::AlignVCenter);
        column->addWidget(header);
        column->addWidget(SectionDivider(page));

        auto* slot = new QVBoxLayout();
        slot->setContentsMargins(0, 0, 0, 0);
        slot->setSpacing(0);
        column->addLayout(slot, 1);

        _setContent(page);
        // Set after _setContent, which clears these three; in the other order they would be null
        // in the lines below.
        _queueLabel = queue;
        _takeButton = take;
        _listSlot = slot;
    }
    // Set on every build, not once with the page, because the font size follows the window while
    // the label is kept across resizes.
    _queueLabel->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeMedium(), 600));
    _queueLabel->setText(messengerViewLabel(kMessengerViewNewRequests) + QStringLiteral(": ") +
                         QString::number(state.dialogsWithoutManager));
    // With no dialog waiting there is none to take: a count of 0 disables the button, and 1 or
    // more enables it.
    _takeButton->setEnabled(state.dialogsWithoutManager > 0);
    _showDialogs(state.dialogs);
}

void MessengerViewWidget::_showDialogs(const std::vector<MessengerDialog>& dialogs) {
    if (dialogs.empty()) {
        // The list and the empty page take turns in the slot, so at most one of `_list` and
        // `_empty` is set. The one leaving is hidden at once and deleted later, and its pointer is
        // cleared so that the next change makes a new one.
        if (_list) {
            _list->hide();
            _listSlot->removeWidget(_list);
            _list->deleteLater();
            _list = nullptr;
        }
        if (!_empty) {
            _empty = new EmptyPage(QString::fromUtf8(kMessengerViewEmpty));
            _listSlot->addWidget(_empty);
            _empty->show();
        }
        return;
    }
    if (_empty) {
        _empty->hide();
        _listSlot->removeWidget(_empty);
        _empty->deleteLater();
        _empty = nullptr;
    }
    if (!_list) {
        // One list while the page stays loaded: a new list of dialogs keeps
        // its scroll position.
        _list = new MessengerDialogListWidget();
        connect(_list, &MessengerDialogListWidget::dialogTapped, this,
                [this](const MessengerDialog& dialog) { openDialog(dialog); });
        _listSlot->addWidget(_list);
        _list->show();
    }
    // Also reached when nothing but the window size changed, so the list gets its dialogs again
    // after a resize.
    _list->setDialogs(dialogs);
}

QWidget* MessengerViewWidget::_noTarnIdPage(long long projectId) {
    // Made without a parent: _setContent puts it into this widget's layout, which takes it over,
    // and the scroll area in turn owns `content`.
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("MessengerNoTarnIdPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("MessengerNoTarnIdContent"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new SvgPicture(kNoDataIllustration, 200 * 0.8, 200, PictureFit::contain), 0,
                      Qt::AlignCenter);
    auto* text = new TrLabel(QString::fromUtf8(kMessengerViewNoManager));
    text->setObjectName(QStringLiteral("MessengerNoTarnIdText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeMedium()));
    // 400 wide, or the window's width on a narrower window; the page is
    // built again after a resize.
    const int textWidth = qMin(400, qRound(styles::displayWidth()) - 32);
    // The 32 taken off is the column's two margins of 16: a display 360 wide gives 328, and from
    // 432 upwards the text is 400 wide.
    text->setFixedWidth(textWidth);
    // A centred wrapped label gets the height of all its lines only when told.
    text->setMinimumHeight(text->heightForWidth(textWidth));
    column->addWidget(text, 0, Qt::AlignHCenter);
    // The id is put straight after each configured address with nothing in between, so a setting
    // has to end exactly where the id belongs.
    const QString project = QString::number(projectId);
    const std::pair<const char*, QString> links[] = {{"Telegram", Env::telegramIntegration()},
                                                     {"Viber", Env::viberIntegration()},
                                                     {"Messenger", Env::messengerIntegration()}};
    for (const auto& [label, setting] : links) {
        column->addWidget(
            new HyperlinkButton(QString::fromLatin1(label), setting + project, styles::kGreen, 14), 0,
            Qt::AlignHCenter);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void MessengerViewWidget::openDialog(const MessengerDialog& dialog) {
    log.d("MessengerViewWidget:openDialog");
    if (!_bloc || _bloc->isClosed()) return;
    // The controller hears of the opening before the chat page is made. The callback below sends
    // the matching close event later, when the chat hands back its result.
    _bloc->add(MessengerOpenDialogChatEvent{dialog.id});
    // The chat can outlast this widget, so the callback checks the widget, the controller and its
    // closed flag before it adds anything. No result and true both send the close event; false
    // alone does not.
    QPointer<MessengerViewWidget> self(this);
    ChatPageResult onResult = [self](std::optional<bool> result) {
        // A closed dialog leaves the list to the server's dialog-closed event.
        if (result.has_value() && !*result) return;
        if (!self || !self->_bloc || self->_bloc->isClosed()) return;
        self->_bloc->add(MessengerCloseDialogChatEvent{});
    };
    // An SMS chat is opened by phone and client id alone, while the other kind gets the whole
    // dialog and the controller. `onResult` is moved in both branches, but just one of them runs.
    if (dialog.isSmsMessengerDialog()) {
        SMSMessengerDialogChatView::route(
            this, SMSMessengerDialogChatArgs{dialog.phone, dialog.googleClientId}, std::move(onResult));
    } else {
        MessengerDialogChatView::route(MessengerDialogChatArgs{dialog, _bloc.data(), this},
                                       std::move(onResult));
    }
}

}  // namespace softdesk
