#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

#include <memory>

namespace softdesk {

class MessengerBloc;
class MessengerViewWidget;

// Page 0 of the main navigation, the messenger dialog list. Makes its
// controller from the shell's context, asks for the first list and closes
// the controller when the page goes.
class MessengerView : public QWidget {
    Q_OBJECT
public:
    explicit MessengerView(CorePageContext context, QWidget* parent = nullptr);
    ~MessengerView() override;

    MessengerBloc* bloc() const { return _bloc.get(); }
    MessengerViewWidget* body() const { return _body; }

private:
    std::unique_ptr<MessengerBloc> _bloc;
    MessengerViewWidget* _body;
};

}  // namespace softdesk
