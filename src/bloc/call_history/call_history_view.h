#pragma once

#include "bloc/call_history/call_history_bloc.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;
class QStackedWidget;

namespace softdesk {

class CallHistoryBloc;
class CallHistoryRepository;
class CallsListWidget;
class UserRepository;
class VoIPBloc;

// The page of the controller's states: loading, the two tabs of lists, or
// the error page with its reload.
class CallHistoryViewWidget : public QWidget {
    Q_OBJECT
public:
    CallHistoryViewWidget(CallHistoryBloc* bloc, VoIPBloc* voip, QWidget* parent = nullptr);
    ~CallHistoryViewWidget() override;

    // 0: my calls, 1: missed calls.
    int selectedTab() const { return _selectedTab; }
    void selectTab(int index);
    QPushButton* tabButton(int index) const;
    // The list of a tab, none while it is empty or not loaded.
    CallsListWidget* list(int index) const;
    QWidget* content() const { return _content; }

private:
    void build();
    QWidget* buildLoaded(const CallHistoryLoadedState& state);
    void styleTabs();

    QPointer<CallHistoryBloc> _bloc;
    VoIPBloc* _voip;
    std::optional<CallHistoryState> _previousState;
    int _selectedTab = 0;
    QPointer<QWidget> _content;
    QPointer<QStackedWidget> _tabs;
    QPointer<QPushButton> _tabButtons[2];
};

// Page 1 of the main navigation: owns its controller for as long as it is shown.
class CallHistoryView : public QWidget {
    Q_OBJECT
public:
    CallHistoryView(CallHistoryRepository* callHistoryRepository, UserRepository* userRepository,
                    VoIPBloc* voip, QWidget* parent = nullptr);
    ~CallHistoryView() override;

    CallHistoryBloc* bloc() const { return _bloc.get(); }
    CallHistoryViewWidget* page() const { return _page; }

private:
    std::unique_ptr<CallHistoryBloc> _bloc;
    CallHistoryViewWidget* _page = nullptr;
};

}  // namespace softdesk
