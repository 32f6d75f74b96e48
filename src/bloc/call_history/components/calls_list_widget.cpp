#include "bloc/call_history/components/calls_list_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "services/helpers/str_helper.h"
#include "ui/elements/list_separator.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace softdesk {

namespace {

constexpr int kLineLength = 40;
constexpr int kSchemeLength = 17;
const QString kIconFolder = QStringLiteral("assets/images/call_statuses_and_types/");

CallsListEntry common(const CallAbstract& call, const QDateTime& now) {
    CallsListEntry e;
    e.icon = kIconFolder + call.getCallType() + QStringLiteral(".svg");
    e.dispositionKey = call.disposition;
    const QString formatted = StrHelper::ellipsis(kLineLength, call.getFormattedCallerNumber());
    e.firstLine = call.clientName.isEmpty() ? formatted : StrHelper::ellipsis(kLineLength, call.clientName);
    if (!call.clientName.isEmpty()) e.secondLine = formatted;
    e.rightLine = call.getCallTime(now);
    e.clientId = call.clientId;
    e.number = call.getCallerNumber();
    e.clearedNumber = call.getClearedPhoneNumber();
    e.contactId = call.vxmrContactId;
    e.clientName = call.clientName;
    return e;
}

QLabel* plainLabel(const QString& text, double px, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font(QStringLiteral("Roboto"), px));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

CallsListEntry CallsListEntry::of(const MyCall& call, const QDateTime& now) {
    CallsListEntry e = common(call, now);
    // An internal call is shown by its caller as the server wrote it.
    if (call.isInternal()) e.firstLine = StrHelper::ellipsis(kLineLength, call.caller);
    e.leftLine = call.getDuration();
    e.unsuccessful = call.isNotSuccessFullCall();
    return e;
}

CallsListEntry CallsListEntry::of(const MissedCall& call, const QDateTime& now) {
    CallsListEntry e = common(call, now);
    // A missed call was not taken: its picture tells how it went unanswered
    // (busy, failed, ...), never the green one of an incoming call.
    static const QStringList kMissedStatuses{QStringLiteral("busy"), QStringLiteral("failed"),
                                             QStringLiteral("failed_forbidden_destination"),
                                             QStringLiteral("client_no_answer"), QStringLiteral("voicemail")};
    const QString status = AppIcons::callStatusName(call.disposition);
    e.icon =
        AppIcons::callStatusAsset(kMissedStatuses.contains(status) ? status : QStringLiteral("no_answer"));
    e.leftLine = StrHelper::ellipsis(kSchemeLength, call.schemeName);
    e.leftTooltip = call.schemeName;
    return e;
}

CallsListRow::CallsListRow(int index, const CallsListEntry& entry, VoIPBloc* voip, const User& user,
                           QObject* bloc, QWidget* parent)
    : QFrame(parent), _index(index) {
    setObjectName(QStringLiteral("CallsListRow%1").arg(index));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    const int pad = qRound(styles::displayWidth() * styles::multiplier8px);
    outer->setContentsMargins(pad, pad / 2, pad / 2, pad / 2);
    outer->setSpacing(pad / 2);

    auto* line = new QHBoxLayout();
    line->setSpacing(pad);
    const double iconSize = styles::getSizeIconSize();
    _icon = new SvgPicture(entry.icon, iconSize, iconSize, PictureFit::contain, std::nullopt, this);
    _icon->setToolTip(trKey(entry.dispositionKey));
    line->addWidget(_icon, 0, Qt::AlignVCenter);

    const QColor lineColor = entry.unsuccessful ? styles::kRed : styles::kText;
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    _first = plainLabel(entry.firstLine, styles::getFontSizeLarge(), lineColor, this);
    _first->setObjectName(QStringLiteral("firstLine"));
    column->addWidget(_first);
    if (!entry.secondLine.isEmpty()) {
        _second = plainLabel(entry.secondLine, styles::getFontSizeMedium(), lineColor, this);
        _second->setObjectName(QStringLiteral("secondLine"));
        column->addWidget(_second);
    }
    auto* third = new QHBoxLayout();
    _left = plainLabel(entry.leftLine, styles::getFontSizeSmall(), styles::kGrey, this);
    if (!entry.leftTooltip.isEmpty()) setPlainToolTip(_left, entry.leftTooltip);
    _right = plainLabel(entry.rightLine, styles::getFontSizeSmall(), styles::kGrey, this);
    third->addWidget(_left, 1);
    third->addWidget(_right, 0, Qt::AlignRight);
    column->addLayout(third);
    line->addLayout(column, 1);

    _call = new TileCallButton(voip, entry.clientId, entry.number, false, false, this);
    line->addWidget(_call, 0, Qt::AlignVCenter);
    outer->addLayout(line);

    // The row's actions while it is expanded: what can be done with the
    // caller's number and their mini-CRM client.
    _menu = new QWidget(this);
    _menu->setObjectName(QStringLiteral("CallsListRowMenu"));
    auto* menuLayout = new QHBoxLayout(_menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    _tray = new MenuTile(entry.contactId, entry.clientId, entry.clientName, entry.clearedNumber, user, bloc,
                         this, _menu);
    menuLayout->addWidget(_tray);
    _menu->setVisible(false);
    outer->addWidget(_menu);
    setExpanded(false);
}

void CallsListRow::setExpanded(bool expanded) {
    _expanded = expanded;
    _menu->setVisible(expanded);
    const QString tint = expanded ? styles::css(QColor::fromRgba(0x144BAE50)) : QStringLiteral("transparent");
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(objectName(), tint));
}

void CallsListRow::toggle() {
    setExpanded(!_expanded);
    emit expansionChanged(_index, _expanded);
}

void CallsListRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
    QFrame::mouseReleaseEvent(event);
}

CallsListWidget::CallsListWidget(CallsListType type, const std::vector<CallsListEntry>& entries,
                                 VoIPBloc* voip, CallHistoryBloc* bloc, const User& user, QWidget* parent)
    : QScrollArea(parent), _type(type), _bloc(bloc) {
    setObjectName(callsListTypeText(type));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("CallsListContent"));
    content->setStyleSheet(QStringLiteral("#CallsListContent { background: white; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < int(entries.size()); ++i) {
        if (i > 0) layout->addWidget(new ListSeparator(content));
        auto* row = new CallsListRow(i, entries[std::size_t(i)], voip, user, bloc, content);
        connect(row, &CallsListRow::expansionChanged, this,
                [this](int index, bool expanded) { onExpansionChanged(index, expanded); });
        layout->addWidget(row);
        _rows << row;
    }
    layout->addStretch(1);
    setWidget(content);
}

void CallsListWidget::onExpansionChanged(int index, bool) {
    log.d("CallsListWidget:onExpansionChanged " + QString::number(index));
    if (_expandedIndex && *_expandedIndex != index && *_expandedIndex < _rows.size())
        _rows[*_expandedIndex]->setExpanded(false);
    _expandedIndex = _expandedIndex == index ? std::nullopt : std::optional<int>(index);
}

}  // namespace softdesk

namespace softdesk {

void CallsListWidget::setExpandedIndex(std::optional<int> index) {
    if (index && (*index < 0 || *index >= _rows.size())) index.reset();
    for (CallsListRow* row : _rows)
        row->setExpanded(index && row->index() == *index);
    _expandedIndex = index;
}

}  // namespace softdesk
