#pragma once

#include "bloc/core/view/core_page_context.h"
#include "models/new_version_severity.h"
#include "ui/widgets/modal_overlay.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace softdesk {

class CustomButtonWithoutBg;
class ModalOverlay;
class PrimaryButton;
class TrLabel;

// The update sheet itself: white over the full height of the window; the
// critical one can be dragged down.
class CoreUpdateSheet : public QWidget {
    Q_OBJECT
public:
    CoreUpdateSheet(NewVersionSeverity severity, QWidget* parent = nullptr);

    NewVersionSeverity severity() const { return _severity; }
    TrLabel* title() const { return _title; }
    TrLabel* text() const { return _text; }
    PrimaryButton* updateButton() const { return _update; }
    // Absent for a blocking update.
    CustomButtonWithoutBg* laterButton() const { return _later; }
    QSize sizeHint() const override;

signals:
    void updatePressed();
    void laterPressed();
    void draggedDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NewVersionSeverity _severity;
    TrLabel* _title;
    TrLabel* _text;
    PrimaryButton* _update;
    CustomButtonWithoutBg* _later = nullptr;
    std::optional<int> _pressY;
};

// Draws nothing; opens the update sheet after a version check that found
// a critical or blocking update.
class NeedToUpdateNotificationModal : public QWidget {
    Q_OBJECT
public:
    explicit NeedToUpdateNotificationModal(CorePageContext context, QWidget* parent = nullptr);
    ~NeedToUpdateNotificationModal() override;

    ModalOverlay* sheet() const { return _sheet; }
    CoreUpdateSheet* sheetContent() const { return _content; }
    QPropertyAnimation* animation() const { return _animation; }

    // The sheet's slide in both directions: 1 s; tests shorten it.
    static void setAnimationMs(int ms);
    static int animationMs();

private:
    void rebuild();
    void open(NewVersionSeverity severity);
    void closeSheet();

    CorePageContext _context;
    QDateTime _lastCheckVersionTime;
    QPointer<ModalOverlay> _sheet;
    QPointer<CoreUpdateSheet> _content;
    QPropertyAnimation* _animation;
};

}  // namespace softdesk
