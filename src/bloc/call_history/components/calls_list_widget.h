#pragma once

#include "bloc/call_history/call_history_event.h"
#include "models/user/user.h"
#include "ui/widgets/expandable_list.h"

#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace softdesk {

class CallHistoryBloc;
class MenuTile;
class SvgPicture;
class TileCallButton;
class VoIPBloc;

// What one row shows, taken from either record.
struct CallsListEntry {
    QString icon;            // the call-type picture
    QString dispositionKey;  // the tooltip's translation key
    QString firstLine;
    QString secondLine;  // empty: no second line
    QString leftLine;
    QString leftTooltip;
    QString rightLine;
    bool unsuccessful = false;
    QString clientId;
    QString number;         // what the call button calls
    QString clearedNumber;  // what Copy copies
    // The linked mini-CRM client and the caller's name, for the action tray.
    std::optional<long long> contactId;
    QString clientName;

    static CallsListEntry of(const MyCall& call, const QDateTime& now = QDateTime::currentDateTime());
    static CallsListEntry of(const MissedCall& call, const QDateTime& now = QDateTime::currentDateTime());
};

// One expandable row: a tap expands or collapses it.
class CallsListRow : public ExpandableRow {
    Q_OBJECT
public:
    // `bloc` is the list's controller, handed to the pages the tray opens.
    CallsListRow(int index, const CallsListEntry& entry, VoIPBloc* voip, const User& user, QObject* bloc,
                 QWidget* parent = nullptr);

    QLabel* firstLine() const { return _first; }
    QLabel* secondLine() const { return _second; }
    QLabel* leftLine() const { return _left; }
    QLabel* rightLine() const { return _right; }
    SvgPicture* icon() const { return _icon; }
    TileCallButton* callButton() const { return _call; }
    QWidget* menu() const { return _menu; }
    MenuTile* tray() const { return _tray; }

private:
    QLabel* _first = nullptr;
    QLabel* _second = nullptr;
    QLabel* _left = nullptr;
    QLabel* _right = nullptr;
    SvgPicture* _icon = nullptr;
    TileCallButton* _call = nullptr;
    QWidget* _menu = nullptr;
    MenuTile* _tray = nullptr;
};

// The rows of one call list in a scroll view, one row expanded at most.
class CallsListWidget : public ExpandableList {
    Q_OBJECT
public:
    CallsListWidget(CallsListType type, const std::vector<CallsListEntry>& entries, VoIPBloc* voip,
                    CallHistoryBloc* bloc, const User& user, QWidget* parent = nullptr);

    CallsListType type() const { return _type; }
    QList<CallsListRow*> rows() const { return rowsAs<CallsListRow>(); }

private:
    CallsListType _type;
    CallHistoryBloc* _bloc;
};

}  // namespace softdesk
