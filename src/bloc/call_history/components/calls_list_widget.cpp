/*
 * Turns call records into rows of an expandable list. The two factories reduce a personal or a
 * missed call to one plain entry, sharing the common fields and then overriding what differs, so
 * the row does not need to know the kind of call. A row lays out picture, text lines and call
 * button, and puts its menu in the tray of the expandable base. The list keeps its type and
 * controller and creates one row per entry.
 */
#include "bloc/call_history/components/calls_list_widget.h"

#include "app/translations/app_translations.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "services/helpers/str_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// Length limits for displayed text; the number and ids used for actions are kept in full.
constexpr int kLineLength = 40;
constexpr int kSchemeLength = 17;
const QString kIconFolder = QStringLiteral("assets/images/call_statuses_and_types/");

// Fills what both kinds of call share. Left line, left tooltip and the unsuccessful flag are for
// the factories to set, and the icon may be replaced there.
CallsListEntry common(const CallAbstract& call, const QDateTime& now) {
    CallsListEntry e;
    e.icon = kIconFolder + call.getCallType() + QStringLiteral(".svg");
    e.dispositionKey = call.disposition;
    const QString formatted = StrHelper::ellipsis(kLineLength, call.getFormattedCallerNumber());
    // With a client name the name comes first and the number below it; without one the number
    // moves up and the second line stays empty, so the number is not shown twice.
    e.firstLine = call.clientName.isEmpty() ? formatted : StrHelper::ellipsis(kLineLength, call.clientName);
    if (!call.clientName.isEmpty()) e.secondLine = formatted;
    e.rightLine = call.getCallTime(now);
    e.clientId = call.clientId;
    // Two forms of the number are kept: this one goes to the call button, the cleared one to the
    // menu.
    e.number = call.getCallerNumber();
    e.clearedNumber = call.getClearedPhoneNumber();
    e.contactId = call.vxmrContactId;
    e.clientName = call.clientName;
    return e;
}

QFont callsListFont(double px) { return styles::font(QStringLiteral("Roboto"), px); }

}  // namespace

// Starts from the shared fields and adds the duration and the success flag, which turns the row's
// upper lines red.
CallsListEntry CallsListEntry::of(const MyCall& call, const QDateTime& now) {
    CallsListEntry e = common(call, now);
    // An internal call is shown by its caller as the server wrote it.
    if (call.isInternal()) e.firstLine = StrHelper::ellipsis(kLineLength, call.caller);
    // Personal calls show their duration in the place where missed calls show the scheme name.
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
    // The picture is chosen from a fixed set of statuses. A busy call keeps the busy picture; a
    // status outside the set, such as that of an answered call, falls back to the no-answer one.
    const QString status = AppIcons::callStatusName(call.disposition);
    e.icon =
        AppIcons::callStatusAsset(kMissedStatuses.contains(status) ? status : QStringLiteral("no_answer"));
    e.leftLine = StrHelper::ellipsis(kSchemeLength, call.schemeName);
    // The full name, since the visible line may be shortened.
    e.leftTooltip = call.schemeName;
    return e;
}

// Builds the visible line and the tray once from the entry; the row has no update path here, so
// changed data needs a new row.
CallsListRow::CallsListRow(int index, const CallsListEntry& entry, VoIPBloc* voip, const User& user,
                           QObject* bloc, QWidget* parent)
    : ExpandableRow(QStringLiteral("CallsListRow"), index, parent) {
    auto* line = new QHBoxLayout();
    line->setSpacing(padding());
    const double iconSize = styles::getSizeIconSize();
    _icon = new SvgPicture(entry.icon, iconSize, iconSize, PictureFit::contain, std::nullopt, this);
    // The entry holds the untranslated key; translating it here gives the tooltip in the current
    // language.
    _icon->setToolTip(trKey(entry.dispositionKey));
    line->addWidget(_icon, 0, Qt::AlignVCenter);

    // Applies to the first and second lines; the third line is grey in either case.
    const QColor lineColor = entry.unsuccessful ? styles::kRed : styles::kText;
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    _first = plainLabel(entry.firstLine, callsListFont(styles::getFontSizeLarge()), lineColor, this);
    _first->setObjectName(QStringLiteral("firstLine"));
    column->addWidget(_first);
    // No label is created for an empty second line, so the row is one line shorter and anything
    // using that label must allow for its absence.
    if (!entry.secondLine.isEmpty()) {
        _second = plainLabel(entry.secondLine, callsListFont(styles::getFontSizeMedium()), lineColor, this);
        _second->setObjectName(QStringLiteral("secondLine"));
        column->addWidget(_second);
    }
    auto* third = new QHBoxLayout();
    _left = plainLabel(entry.leftLine, callsListFont(styles::getFontSizeSmall()), styles::kGrey, this);
    if (!entry.leftTooltip.isEmpty()) setPlainToolTip(_left, entry.leftTooltip);
    _right = plainLabel(entry.rightLine, callsListFont(styles::getFontSizeSmall()), styles::kGrey, this);
    // The left text takes the spare width, which pushes the call time to the right edge.
    third->addWidget(_left, 1);
    third->addWidget(_right, 0, Qt::AlignRight);
    column->addLayout(third);
    line->addLayout(column, 1);

    // Stands outside the menu, so a call can be placed without expanding the row.
    _call = new TileCallButton(voip, entry.clientId, entry.number, false, false, this);
    line->addWidget(_call, 0, Qt::AlignVCenter);
    rowLayout()->addLayout(line);

    // The row's actions while it is expanded: what can be done with the
    // caller's number and their mini-CRM client.
    _menu = new QWidget(this);
    _menu->setObjectName(QStringLiteral("CallsListRowMenu"));
    auto* menuLayout = new QHBoxLayout(_menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    // Gets the controller as a plain object, the cleared number and the client's ids, and belongs
    // to the menu widget, so it is freed with the row.
    _tray = new MenuTile(entry.contactId, entry.clientId, entry.clientName, entry.clearedNumber, user, bloc,
                         this, _menu);
    menuLayout->addWidget(_tray);
    // Hands the menu to the expandable base, which treats it as the part belonging to the open
    // row.
    setTray(_menu);
}

CallsListWidget::CallsListWidget(CallsListType type, const std::vector<CallsListEntry>& entries,
                                 VoIPBloc* voip, CallHistoryBloc* bloc, const User& user, QWidget* parent)
    : ExpandableList(QStringLiteral("CallsListWidget"), QStringLiteral("CallsListContent"),
                     Qt::ScrollBarAsNeeded, parent),
      _type(type),
      _bloc(bloc) {
    // The name depends on the type, so the two lists on the page can be told apart by object name.
    setObjectName(callsListTypeText(type));
    // The builder captures the constructor's parameters by reference, so it must not be kept and
    // called after the constructor returns. Each index maps directly to the entry at the same
    // position.
    setRows(int(entries.size()), [&](int i, QWidget* content) {
        return new CallsListRow(i, entries[std::size_t(i)], voip, user, bloc, content);
    });
}

}  // namespace softdesk
