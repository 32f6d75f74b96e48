#include "bloc/settings/view/settings_page.h"

#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/modal_overlay.h"

#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace softdesk {

namespace {

// The handler wrapped so that its first call is its only one.
ReturnButtonHandler onlyOnce(ReturnButtonHandler handler) {
    auto ran = std::make_shared<bool>(false);
    return [handler = std::move(handler), ran] {
        if (*ran) return;
        *ran = true;
        if (handler) handler();
    };
}

QScrollArea* scrollOf(QWidget* body) { return static_cast<QScrollArea*>(body); }

}  // namespace

ReturnButtonHandler settingsReturnButtonHandler(CorePageContext shell, QWidget* menu) {
    QPointer<CoreBloc> core = shell.core;
    QPointer<QWidget> from = menu;
    return [core, from] {
        log.d("SettingsView:returnButtonHandler");
        if (core && !core->isClosed()) core->add(CoreSaveSettingsToCloudEvent{true});
        Navigator* navigator = from ? Navigator::of(from) : nullptr;
        if (navigator && navigator->canPop()) navigator->pop();
    };
}

SettingsPage::SettingsPage(const QList<QWidget*>& sections, ReturnButtonHandler returnButtonHandler,
                           const QString& titleKey, QWidget* parent)
    : SettingsPage(new QScrollArea, sections, onlyOnce(std::move(returnButtonHandler)), titleKey, parent) {}

SettingsPage::SettingsPage(QWidget* body, const QList<QWidget*>& sections, ReturnButtonHandler once,
                           const QString& titleKey, QWidget* parent)
    : SimplePage(body, titleKey, once, parent), _returnOnce(once), _scroll(scrollOf(body)) {
    // The kit's names stay: its white background and text colour hang on them.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("SettingsPageContent"));
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    for (QWidget* section : sections) {
        if (section) column->addWidget(section, 0, Qt::AlignTop);
    }
    column->addStretch(1);
    _scroll->setWidget(_content);
    // The scroll area fills what it holds; the page's white shows through.
    _content->setAutoFillBackground(false);

    // The page takes the focus when it shows, so its keys reach it.
    setFocusPolicy(Qt::ClickFocus);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { requestBack(); });
    }
}

void SettingsPage::requestBack() {
    log.d("SettingsPage:requestBack");
    // A dialog over the page takes the back request: one the user may
    // dismiss closes, any other stays, and the page stays under it.
    const QList<ModalOverlay*> overlays = ModalOverlay::openOverlays(this);
    if (!overlays.isEmpty()) {
        if (overlays.back()->isDismissible()) overlays.back()->close();
        return;
    }
    if (Navigator* navigator = Navigator::of(this); navigator && !navigator->overlays().isEmpty()) return;
    _returnOnce();
}

void SettingsPage::showEvent(QShowEvent* event) {
    SimplePage::showEvent(event);
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

}  // namespace softdesk
