/*
 * Builds the debug screen from the controller's state and sends the buttons' actions back to it.
 * In debug mode the constructor makes the controller, build lays out the page with its menu and
 * tabs, and fillTabs makes the tabs anew at each state change; tabOf turns the lines of one tab
 * into cards and adds the buttons where asked. Without debug mode the controller, the tabs and the
 * menu stay null, so saving the log needs debug mode. On destruction the controller is moved into
 * a coroutine that closes it.
 */
#include "bloc/debug/debug_view.h"

#include "base/app_debug.h"
#include "base/error_reports.h"
#include "base/task_helper.h"
#include "bloc/debug/debug_lines.h"
#include "repositories/tools_repository.h"
#include "ui/buttons/custom_button.h"
#include "ui/helpers/popup_placement.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace softdesk {

namespace {
// Owns the controller for the whole close: the parameter lives in the coroutine, so the controller
// is destroyed after close() has finished, not while it is suspended.
QCoro::Task<> closeAndRelease(std::unique_ptr<DebugBloc> bloc) {
    if (!bloc) co_return;
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

// The platform calls have no effect on the desktop; their answers are only logged.
QCoro::Task<> runTool(ToolsRepository* tools, QCoro::Task<std::optional<bool>> (ToolsRepository::*call)(),
                      QString name) {
    if (!tools) co_return;
    // The call is a member pointer, so one coroutine serves the different platform buttons; the
    // name is taken by value because it is used after the wait.
    auto task = (tools->*call)();
    const std::optional<bool> answer = co_await task;
    log.d("DebugViewWidget:" + name + " " + (answer ? QString(*answer ? "true" : "false") : QString("null")));
}

std::optional<QString> platformSaveDialog(QWidget* parent, const QString& title,
                                          const QString& proposedName) {
    const QString path = QFileDialog::getSaveFileName(parent, title, proposedName);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// One line's text, selectable with the usual copy menu; it breaks inside a
// long word too (a JSON member name), growing to its full height.
class LineText : public QTextEdit {
public:
    LineText(const QString& text, QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        // Plain text, so a value with markup in it shows its characters as they are.
        setAcceptRichText(false);
        setPlainText(text);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        document()->setDocumentMargin(0);
        // The height follows the layout: a later font or text change alters the document's size
        // and fits the widget again. lineCard counts on this, as it sets the font after
        // construction.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // A new width wraps the text differently, so the height has to be worked out again.
        fit();
    }

private:
    void fit() {
        // The width must be set first, since the height depends on where the lines break. The
        // height is rounded up so the last line is not cut: 40.3 with no frame gives 41.
        document()->setTextWidth(viewport()->width());
        setFixedHeight(qCeil(document()->size().height()) + 2 * frameWidth());
    }
};

QWidget* lineCard(const DebugLine& line, QWidget* parent) {
    if (line.divider) {
        auto* rule = new QWidget(parent);
        rule->setObjectName(QStringLiteral("DebugDivider"));
        rule->setFixedHeight(1);
        rule->setAttribute(Qt::WA_StyledBackground);
        rule->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
        return rule;
    }
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("DebugCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card, so the fill and the corners do not pass to the text inside it.
    card->setStyleSheet(QStringLiteral("#DebugCard { background: #F7F7F7; border-radius: 6px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    auto* text = new LineText(line.name + QStringLiteral(": ") + line.value, card);
    text->setObjectName(QStringLiteral("DebugLine_") + line.name);
    text->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
    row->addWidget(text, 1);
    return card;
}
}  // namespace

DebugView::DebugView(DebugRepositories repositories, DebugViewOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setObjectName(routeName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!appDebug().debugMode()) {
        // Empty, but under the page's bar, so the back arrow still leads out.
        column->addWidget(
            new SimplePage(new EmptyPage(QString()), QT_TRANSLATE_NOOP("softdesk", "Debug"), {}, this));
        return;
    }
    // Unset options are filled in here, so saveLogFile can call both without a check.
    if (!_options.saveFileDialog) _options.saveFileDialog = platformSaveDialog;
    if (!_options.nowMs) _options.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    _bloc = std::make_unique<DebugBloc>(std::move(repositories));
    build();
    // build has already filled the tabs from the first state; this connection serves the later
    // ones.
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { fillTabs(); });
}

DebugView::~DebugView() {
    if (!_bloc) return;
    // Cut first: a state sent while the controller closes must not reach fillTabs, whose tabs are
    // going away with this widget.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), "DebugView:dispose");
}

void DebugView::build() {
    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("DebugTabs"));
    _tabs->setDocumentMode(true);
    _tabs->tabBar()->setExpanding(true);
    _tabs->setIconSize({24, 24});
    auto* page = new SimplePage(_tabs, QT_TRANSLATE_NOOP("softdesk", "Debug"), {}, this);
    layout()->addWidget(page);
    _menu = new QToolButton(page);
    _menu->setObjectName(QStringLiteral("DebugMenu"));
    _menu->setAutoRaise(true);
    _menu->setIcon(kitIcon("more_vert", styles::kText, 24));
    _menu->setIconSize({24, 24});
    _menu->setFixedSize(48, 48);
    _menu->setPopupMode(QToolButton::InstantPopup);
    _menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The menu belongs to the button as its child, because setMenu does not take ownership.
    auto* menu = new QMenu(_menu);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    QAction* raise = menu->addAction(QStringLiteral("Throw test exception"));
    raise->setObjectName(QStringLiteral("DebugThrowAction"));
    connect(raise, &QAction::triggered, this, [this] { throwTestException(); });
    keepMenuInWindow(menu);
    _menu->setMenu(menu);
    // The bar is found by its object name, and the button joins the end of its row when the layout
    // is a horizontal one.
    if (auto* bar = page->findChild<QWidget*>(QStringLiteral("SimplePageAppBar")))
        if (auto* row = qobject_cast<QHBoxLayout*>(bar->layout())) row->addWidget(_menu);
    fillTabs();
}

void DebugView::fillTabs() {
    const DebugState& s = _bloc->state();
    // Read before the tabs go, since removing them changes the current index. On the first fill it
    // is -1, and the tab widget's own choice stands.
    const int current = _tabs->currentIndex();
    while (_tabs->count() > 0) {
        QWidget* old = _tabs->widget(0);
        // removeTab takes the page out but does not delete it. deleteLater keeps it alive until
        // control returns to the event loop, so a button in it can finish its click even when that
        // click led here.
        _tabs->removeTab(0);
        old->deleteLater();
    }
    const QColor icon = styles::kText;
    // The order is fixed: the saved index is right as long as the same tabs return in the same
    // places.
    _tabs->addTab(tabOf(debugUserLines(s), false), kitIcon("person", icon), {});
    _tabs->addTab(tabOf(debugSettingsLines(s), false), kitIcon("settings", icon), {});
    _tabs->addTab(tabOf(debugDeviceLines(s), false), kitIcon("headset", icon), {});
    _tabs->addTab(tabOf(debugAppInfoLines(s), false), kitIcon("info", icon), {});
    _tabs->addTab(tabOf(debugPermissionLines(s, appDebug().toJson(), _bloc->logFilePath()), true),
                  kitIcon("admin_shield", icon), {});
    if (current >= 0) _tabs->setCurrentIndex(current);
}

QWidget* DebugView::tabOf(const QList<DebugLine>& lines, bool withButtons) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("DebugTab"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DebugTabContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#DebugTabContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    for (const DebugLine& line : lines)
        column->addWidget(lineCard(line, content));
    if (withButtons) {
        // The tool buttons capture the repository and not the view, so a call still waiting for
        // its answer holds no pointer to a destroyed screen.
        ToolsRepository* tools = _bloc->tools();
        column->addWidget(buttonCard("Save log file", [this] { saveLogFile(); }));
        column->addWidget(buttonCard("Erase log file", [this] { _bloc->add(EraseFileLogDebugEvent{}); }));
        column->addWidget(buttonCard("Request Notifications", [tools] {
            startTask(runTool(tools, &ToolsRepository::requestNotificationsSettings,
                              "requestNotificationsSettings"),
                      "DebugViewWidget:requestNotificationsSettings");
        }));
        column->addWidget(buttonCard("Request use Full Screen", [tools] {
            startTask(runTool(tools, &ToolsRepository::requestUseFullScreen, "requestUseFullScreen"),
                      "DebugViewWidget:requestUseFullScreen");
        }));
        column->addWidget(buttonCard("setSensorOn", [tools] {
            startTask(runTool(tools, &ToolsRepository::setSensorOn, "setSensorOn"),
                      "DebugViewWidget:setSensorOn");
        }));
        column->addWidget(buttonCard("setSensorOff", [tools] {
            startTask(runTool(tools, &ToolsRepository::setSensorOff, "setSensorOff"),
                      "DebugViewWidget:setSensorOff");
        }));
        column->addWidget(buttonCard("Throw test exception", [this] { throwTestException(); }));
    }
    // The stretch takes the spare height, so a few lines stay together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* DebugView::buttonCard(const QString& text, std::function<void()> action) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("DebugButtonCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 4, 0, 4);
    auto* button = new PrimaryButton(text, std::move(action), 220, 40, true, 15);
    // The name is the text without its spaces: "Request Notifications" gives
    // DebugButton_RequestNotifications. Removing them from a copy leaves the shown text as it is.
    button->setObjectName(QStringLiteral("DebugButton_") + QString(text).remove(' '));
    row->addWidget(button, 0, Qt::AlignHCenter);
    return card;
}

void DebugView::saveLogFile() {
    log.d("DebugViewWidget:saveLogFile");
    try {
        // A time of 1700000000000 proposes 1700000000000.logs.txt.
        const QString proposed = QString::number(_options.nowMs()) + QStringLiteral(".logs.txt");
        const std::optional<QString> path = _options.saveFileDialog(this, saveDialogTitle(), proposed);
        // A cancelled dialog adds no event; the copying itself is the controller's work.
        if (path && !path->isEmpty()) _bloc->add(ExportFileLogDebugEvent{*path});
    } catch (...) {
        // An exception from the dialog is logged and ends here, so it does not leave the click
        // handler.
        log.e("DebugViewWidget", ErrorInfo::fromCurrentException());
    }
}

void DebugView::throwTestException() {
    raiseTestException(_options.errorReports ? *_options.errorReports : errorReports());
}

}  // namespace softdesk
