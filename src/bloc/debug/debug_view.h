#pragma once

// The support screen of a debug build: the stored user and settings, the
// audio devices, the build and the platform checks, each value selectable;
// it saves or erases the log file and raises a test error report. Without
// debug mode the page is empty and no controller is made.

#include "bloc/debug/debug_bloc.h"
#include "bloc/debug/debug_lines.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace softdesk {

class ErrorReports;

struct DebugViewOptions {
    // The file-save dialog: the chosen path, or none when it was cancelled.
    // The platform's dialog unless given (tests answer it themselves).
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& proposedName)>
        saveFileDialog;
    // Where the test exception is reported; the application's error reports
    // unless given.
    ErrorReports* errorReports = nullptr;
    // The current time in milliseconds since the epoch, for the proposed file name.
    std::function<qint64()> nowMs;
};

class DebugView : public QWidget {
    Q_OBJECT
public:
    explicit DebugView(DebugRepositories repositories, DebugViewOptions options = {},
                       QWidget* parent = nullptr);
    ~DebugView() override;

    static QString routeName() { return QStringLiteral("DebugView"); }
    static QString saveDialogTitle() { return QStringLiteral("Please select an output file:"); }

    DebugBloc* bloc() const { return _bloc.get(); }
    QTabWidget* tabs() const { return _tabs; }
    QToolButton* menuButton() const { return _menu; }

    // The buttons' actions, as a click runs them.
    void saveLogFile();
    void throwTestException();

private:
    void build();
    void fillTabs();
    QWidget* tabOf(const QList<DebugLine>& lines, bool withButtons);
    QWidget* buttonCard(const QString& text, std::function<void()> action);

    DebugViewOptions _options;
    std::unique_ptr<DebugBloc> _bloc;
    QTabWidget* _tabs = nullptr;
    QToolButton* _menu = nullptr;
};

}  // namespace softdesk
