#pragma once

#include "bloc/core/view/core_page_context.h"
#include "ui/widgets/modal_overlay.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace softdesk {

class ModalOverlay;

// The card of a shell dialog: white with rounded corners.
class CoreDialogCard : public QWidget {
    Q_OBJECT
public:
    explicit CoreDialogCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws nothing; opens the lost-connection dialog while the internet is
// away and closes it when it returns.
class LostConnectionModal : public QWidget {
    Q_OBJECT
public:
    explicit LostConnectionModal(CorePageContext context, QWidget* parent = nullptr);
    ~LostConnectionModal() override;

    bool isDialogShown() const { return _shown; }
    ModalOverlay* dialog() const { return _dialog; }
    QToolButton* closeButton() const { return _closeButton; }

private:
    void rebuild();
    void open();
    void closeDialog();

    CorePageContext _context;
    bool _shown = false;
    bool _lastInternetAvailable = true;
    QPointer<ModalOverlay> _dialog;
    QPointer<QToolButton> _closeButton;
};

}  // namespace softdesk
