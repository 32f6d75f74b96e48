#pragma once

#include "bloc/core/core_state.h"
#include "bloc/core/view/core_page_context.h"

#include <QWidget>

#include <optional>

namespace softdesk {

class CoreTopMenu;
class TrLabel;

// The 50 px header: the presence and main menu button and the title of
// the current navigation page; applies a change of language.
class CoreHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit CoreHeaderView(CorePageContext context, QWidget* parent = nullptr);
    ~CoreHeaderView() override;

    static constexpr int kHeight = 50;

    CoreTopMenu* menu() const { return _menu; }
    TrLabel* title() const { return _title; }
    const std::optional<CoreState>& previousState() const { return _previous; }
    const std::optional<CoreState>& currentState() const { return _current; }

private:
    void onState();

    CorePageContext _context;
    std::optional<CoreState> _previous;
    std::optional<CoreState> _current;
    CoreTopMenu* _menu;
    TrLabel* _title;
};

}  // namespace softdesk
